// Focus mode in the desktop host: the page asks for fullscreen and the board's
// window fills the screen; a real Escape key press, the page's own exit button
// or its F shortcut brings the window back as it was, normal or maximized.
// Fullscreen and maximize are a window manager's work (Xvfb alone leaves the
// window as it is), so Openbox runs on the virtual display.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import {
  HOST_BINARY,
  hostTestsRun,
  startDisplay,
  startHost,
  waitForBoard,
  type DevToolsPage,
  type HostSession,
  type VirtualDisplay,
} from './host-session';
import {
  startWindowManager,
  waitForWindow,
  windowGeometry,
  x11,
  type WindowManager,
  type XGeometry,
  type XWindow,
} from './x11';

const available = hostTestsRun();
if (!available) console.warn(`host fullscreen tests skipped: ${HOST_BINARY} does not exist (make host builds it)`);

const IMMERSIVE = 'immersive-mode';

function sleep(ms: number): Promise<void> {
  return new Promise((done) => setTimeout(done, ms));
}

/**
 * Polls the window until `settled` holds and answers that geometry; after the
 * time is up it answers the last one seen, for the assertion to show.
 */
async function geometryWhen(
  display: string,
  id: number,
  settled: (geometry: XGeometry) => boolean,
  timeoutMs = 15_000,
): Promise<XGeometry> {
  const deadline = Date.now() + timeoutMs;
  let geometry = await windowGeometry(display, id);
  while (!settled(geometry) && Date.now() < deadline) {
    await sleep(50);
    geometry = await windowGeometry(display, id);
  }
  return geometry;
}

const isFullScreen = (g: XGeometry) =>
  g.states.includes('FULLSCREEN') && g.x === 0 && g.y === 0 && g.width === g.screenWidth && g.height === g.screenHeight;
const isMaximized = (g: XGeometry) => g.states.includes('MAXIMIZED_HORZ') && g.states.includes('MAXIMIZED_VERT');
const sameBox = (a: XGeometry, b: XGeometry) =>
  a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;

interface Board {
  display: string;
  window: XWindow;
  page: DevToolsPage;
}

/** The F key through the DevTools protocol, as the page's keyboard shortcut receives it. */
async function devToolsKeyF({ page }: Board): Promise<void> {
  const key = { key: 'f', code: 'KeyF', windowsVirtualKeyCode: 70, nativeVirtualKeyCode: 70 };
  await page.send('Input.dispatchKeyEvent', { type: 'keyDown', text: 'f', ...key });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
}

/** A key pressed on the keyboard: the X server sends it to the focused window. */
const realKey = (keysym: string) => async ({ display, window }: Board) => {
  await x11(display, 'key', String(window.id), keysym);
};

/** A mouse click in the middle of a page element. */
const click = (selector: string) => async ({ page }: Board) => {
  const at = await page.evaluate<{ x: number; y: number }>(`(() => {
    const box = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  })()`);
  await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', ...at });
  const button = { button: 'left', clickCount: 1, ...at };
  await page.send('Input.dispatchMouseEvent', { type: 'mousePressed', buttons: 1, ...button });
  await page.send('Input.dispatchMouseEvent', { type: 'mouseReleased', buttons: 0, ...button });
};

interface FullScreenCase {
  name: string;
  maximized: boolean;
  enter: (board: Board) => Promise<void>;
  leave: (board: Board) => Promise<void>;
  /** The key the page must still hear while fullscreen. */
  pageHears?: string;
}

const CASES: FullScreenCase[] = [
  {
    name: 'the F key in, a real Escape key press out',
    maximized: false,
    enter: devToolsKeyF,
    leave: realKey('Escape'),
    pageHears: 'Escape',
  },
  {
    name: 'the focus button in, its 退出全屏 button out',
    maximized: false,
    enter: click('#focusBtn'),
    leave: click('#exitFocusBtn'),
  },
  {
    name: 'a maximized window: the focus button in, Escape out',
    maximized: true,
    enter: click('#focusBtn'),
    leave: realKey('Escape'),
    pageHears: 'Escape',
  },
  {
    name: "a maximized window: the F key in, the page's F shortcut on the keyboard out",
    maximized: true,
    enter: devToolsKeyF,
    leave: realKey('f'),
    pageHears: 'f',
  },
];

describe.skipIf(!available)('desktop host fullscreen', () => {
  let display: VirtualDisplay;
  let windowManager: WindowManager;
  let host: HostSession | undefined;

  beforeAll(async () => {
    display = await startDisplay();
    windowManager = await startWindowManager(display.display);
  });

  afterEach(async () => {
    if (host?.child.exitCode === null && host.child.signalCode === null) {
      host.child.kill('SIGTERM');
      await new Promise((done) => host!.child.once('exit', done));
    }
    host = undefined;
  });

  afterAll(async () => {
    await windowManager?.stop();
    await display?.stop();
  });

  async function openBoard(): Promise<Board> {
    host = await startHost({ display: display.display });
    const page = await host.page();
    await waitForBoard(page);
    const pid = host.child.pid;
    const window = await waitForWindow(display.display, 'main window', (w) => w.pid === pid && w.transientFor === null);
    // Keys the page hears, in order, to show its own shortcuts still work.
    await page.evaluate(`window.__keys = [];
      document.addEventListener('keydown', (event) => window.__keys.push(event.key), true);
      true`);
    return { display: display.display, window, page };
  }

  it.each(CASES)('$name', async ({ maximized, enter, leave, pageHears }) => {
    const board = await openBoard();
    const { page, window } = board;
    const screen = display.display;

    if (maximized) {
      await x11(screen, 'maximize', String(window.id));
      const grown = await geometryWhen(screen, window.id, isMaximized);
      // The page has its new size: the host has seen the change of state.
      await page.waitFor(`innerWidth === ${grown.width}`);
    }
    const before = await windowGeometry(screen, window.id);
    expect(isMaximized(before)).toBe(maximized);
    expect(before.states).not.toContain('FULLSCREEN');
    expect(before.width * before.height).toBeLessThan(before.screenWidth * before.screenHeight);

    await enter(board);
    await page.waitFor('document.fullscreenElement === document.documentElement');
    const full = await geometryWhen(screen, window.id, isFullScreen);
    expect(full).toMatchObject({ x: 0, y: 0, width: full.screenWidth, height: full.screenHeight });
    expect(full.states).toContain('FULLSCREEN');
    // The page fills the whole screen and is in its focus mode.
    await page.waitFor(`innerWidth === ${full.screenWidth} && innerHeight === ${full.screenHeight}`);
    expect(await page.evaluate(`document.getElementById('appShell').classList.contains('${IMMERSIVE}')`)).toBe(true);

    await page.evaluate('window.__keys.length = 0, true');
    await leave(board);
    await page.waitFor(
      `!document.fullscreenElement && !document.getElementById('appShell').classList.contains('${IMMERSIVE}')`,
    );
    const after = await geometryWhen(screen, window.id, (g) => !g.states.includes('FULLSCREEN') && sameBox(g, before));
    expect(after).toEqual(before);
    if (pageHears) expect(await page.evaluate<string[]>('window.__keys')).toContain(pageHears);
  }, 120_000);
});
