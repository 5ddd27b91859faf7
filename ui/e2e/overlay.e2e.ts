// The live overlay end to end: the board and an overlay view in two browser
// contexts of different origins (as the desktop host and OBS are), talking
// through the real relay server and a real WebRTC data channel on loopback.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';
import { launchChromium } from './browser';
import { PointerDriver, wave } from './input';
import { serverBuilt, startRelayServer, type RelayServer } from './relay-server';

const REQUIRED = process.env.QUILLEX_REQUIRE_HOST === '1';

describe.skipIf(!serverBuilt() && !REQUIRED)('live overlay between two origins', () => {
  let browser: Browser;
  let server: RelayServer;
  const contexts: BrowserContext[] = [];
  beforeAll(async () => {
    [browser, server] = await Promise.all([launchChromium(), startRelayServer()]);
  });
  afterAll(async () => {
    await browser?.close();
    await server?.stop();
  });
  afterEach(async () => {
    await Promise.all(contexts.splice(0).map((context) => context.close()));
  });

  async function open(url: string, prepare?: (context: BrowserContext) => Promise<void>): Promise<Page> {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    contexts.push(context);
    await prepare?.(context);
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForSelector('html[data-board="ready"]');
    return page;
  }

  /** The board publishing, and its overlay link opened from the other host name. */
  async function boardAndOverlay(prepareOverlay?: (context: BrowserContext) => Promise<void>) {
    const board = await open(`${server.origin}/`);
    await board.click('#overlayBtn');
    const link = await board.inputValue('#overlayLinkInput');
    await board.click('#closeOverlayDialogBtn');
    const url = new URL(link);
    expect(url.origin).toBe(server.origin);
    expect(url.searchParams.get('mode')).toBe('overlay');
    url.hostname = 'localhost';
    const overlay = await open(url.toString(), prepareOverlay);
    await board.waitForFunction(() => document.getElementById('overlayBtn')!.dataset.overlayState === 'connected', undefined, { timeout: 15_000 });
    return { board, overlay, input: await PointerDriver.attach(board) };
  }

  const strokeIds = (page: Page) => page.evaluate(() => window.quillexApp!.page.strokes.map((stroke) => stroke.id));
  const linked = (page: Page) => page.waitForFunction(() => window.quillexApp!.overlay.receiver!.linked, undefined, { timeout: 15_000 });

  async function writeStroke(board: Page, input: PointerDriver, y: number): Promise<void> {
    const box = (await board.locator('#paper').boundingBox())!;
    await input.stroke(wave(box.x + 100, box.y + y, 300));
  }

  test('live ink, commits, erasures and scroll follow over the peer link', async () => {
    const { board, overlay, input } = await boardAndOverlay();
    await linked(overlay);
    // The overlay view shows only the ink: every control is hidden and the page is transparent.
    expect(await overlay.evaluate(() => [
      getComputedStyle(document.querySelector('.top-bar')!).display,
      getComputedStyle(document.querySelector('.tool-rail')!).display,
      getComputedStyle(document.getElementById('paper')!).backgroundColor,
    ])).toEqual(['none', 'none', 'rgba(0, 0, 0, 0)']);

    // The stroke in progress shows before the pen lifts.
    const box = (await board.locator('#paper').boundingBox())!;
    await input.press({ x: box.x + 100, y: box.y + 150 });
    for (let i = 1; i <= 20; i++) await input.move({ x: box.x + 100 + i * 10, y: box.y + 150 + (i % 3) * 4 });
    await overlay.waitForFunction(() => (window.quillexApp!.liveStroke.current?.points.length ?? 0) > 5);
    await input.release({ x: box.x + 300, y: box.y + 150 });
    await expect.poll(() => strokeIds(overlay)).toEqual(await strokeIds(board));
    await overlay.waitForFunction(() => window.quillexApp!.liveStroke.current === null);
    const [published, mirrored] = await Promise.all([board, overlay].map((page) =>
      page.evaluate(() => window.quillexApp!.page.strokes[0].points.map((p) => [p.x, p.y, p.pressure]))));
    expect(mirrored).toEqual(published);

    await writeStroke(board, input, 400);
    await expect.poll(() => strokeIds(overlay)).toHaveLength(2);
    // Undo takes the last stroke away on both.
    await board.keyboard.press('Control+z');
    await expect.poll(() => strokeIds(overlay)).toEqual(await strokeIds(board));
    expect(await strokeIds(overlay)).toHaveLength(1);

    // An eraser sweep over the remaining stroke takes it off the overlay too.
    await board.evaluate(() => window.quillexApp!.selectTool('eraser'));
    await input.stroke([150, 200, 250, 300].map((x) => ({ x: box.x + x, y: box.y + 150 })), { pointerType: 'mouse' });
    await expect.poll(() => strokeIds(board)).toEqual([]);
    await expect.poll(() => strokeIds(overlay)).toEqual([]);

    // Scrolling the board moves the overlay to the same place on the page.
    await board.evaluate(() => window.quillexApp!.scrollArea().scrollBy(0, 400));
    const boardTop = await board.evaluate(() => window.quillexApp!.getVisibleCanvasRect().y);
    await expect.poll(() => overlay.evaluate(() => window.quillexApp!.getVisibleCanvasRect().y)).toBeCloseTo(boardTop, 0);
  });

  test('without a peer link the relay carries the page in full frames', async () => {
    const { board, overlay, input } = await boardAndOverlay(async (context) => {
      // An overlay view without WebRTC: only the relay reaches it.
      await context.addInitScript(() => {
        delete (window as { RTCPeerConnection?: unknown }).RTCPeerConnection;
      });
    });
    await writeStroke(board, input, 200);
    await writeStroke(board, input, 320);
    await expect.poll(() => strokeIds(overlay), { timeout: 10_000 }).toEqual(await strokeIds(board));
    expect(await overlay.evaluate(() => window.quillexApp!.overlay.receiver!.relayRevision)).toBeGreaterThan(0);
  });

  test('when the data channel closes, the ink still arrives', async () => {
    const { board, overlay, input } = await boardAndOverlay();
    await linked(overlay);
    await overlay.evaluate(() => window.quillexApp!.overlay.receiver!.link!.close());
    await writeStroke(board, input, 260);
    await expect.poll(() => strokeIds(overlay), { timeout: 10_000 }).toEqual(await strokeIds(board));
    await linked(overlay);
  });

  test('the dialog shows the state and the link; snoozed, the button only copies the link', async () => {
    const board = await open(`${server.origin}/`, (context) => context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin }));
    await board.click('#overlayBtn');
    expect(await board.evaluate(() => (document.getElementById('overlayDialog') as HTMLDialogElement).open)).toBe(true);
    expect(await board.textContent('#overlayDialogStatusText')).toBe('正在等待 OBS 连接');
    expect(await board.isVisible('#overlayStatus')).toBe(true);
    expect(await board.getAttribute('#overlayBtn', 'aria-pressed')).toBe('true');
    const link = await board.inputValue('#overlayLinkInput');
    await board.click('#copyOverlayLinkBtn');
    expect(await board.evaluate(() => navigator.clipboard.readText())).toBe(link);
    await board.check('#overlaySnoozeInput');
    await board.click('#closeOverlayDialogBtn');

    // A press while publishing stops it.
    await board.click('#overlayBtn');
    expect(await board.getAttribute('#overlayBtn', 'data-overlay-state')).toBe('off');
    expect(await board.textContent('#toast')).toBe('直播叠加已关闭');
    await board.evaluate(() => navigator.clipboard.writeText(''));
    await board.click('#overlayBtn');
    await expect.poll(() => board.textContent('#toast')).toBe('直播叠加链接已复制');
    expect(await board.evaluate(() => (document.getElementById('overlayDialog') as HTMLDialogElement).open)).toBe(false);
    // The same channel: the link in OBS keeps working across restarts of publishing.
    expect(await board.evaluate(() => navigator.clipboard.readText())).toBe(link);
  });

  test('an overlay view the board opened itself is reached by window messages', async () => {
    const board = await open(`${server.origin}/`);
    const { input } = { input: await PointerDriver.attach(board) };
    const link = await board.evaluate(() => window.quillexApp!.getOverlayUrl());
    expect(await board.isVisible('#overlayStatus')).toBe(true);
    const [overlay] = await Promise.all([
      board.context().waitForEvent('page'),
      board.evaluate((url) => void window.open(url, 'overlay'), link),
    ]);
    await overlay.waitForSelector('html[data-board="ready"]');
    await board.waitForFunction(() => window.quillexApp!.overlay.links.windows.size === 1);
    await writeStroke(board, input, 200);
    await expect.poll(() => strokeIds(overlay)).toEqual(await strokeIds(board));
    expect(await board.textContent('#overlayStatusText')).toBe('直播叠加进行中');
  });

  test('a second publishing tab stops the first quietly', async () => {
    const first = await open(`${server.origin}/`);
    await first.click('#overlayBtn');
    await first.click('#closeOverlayDialogBtn');
    expect(await first.getAttribute('#overlayBtn', 'data-overlay-state')).toBe('waiting');
    const second = await first.context().newPage();
    await second.goto(`${server.origin}/`);
    await second.waitForSelector('html[data-board="ready"]');
    await second.click('#overlayBtn');
    await first.waitForFunction(() => document.getElementById('overlayBtn')!.dataset.overlayState === 'off');
    expect(await first.evaluate(() => document.getElementById('toast')!.hidden)).toBe(true);
    expect(await second.getAttribute('#overlayBtn', 'data-overlay-state')).toBe('waiting');
  });

  test('with no overlay view, publishing ends at the first presence round after 60 s', async () => {
    const board = await open(`${server.origin}/`, (context) => context.clock.install());
    await board.click('#overlayBtn');
    await board.click('#closeOverlayDialogBtn');
    expect(await board.textContent('#overlayStatusText')).toBe('正在等待 OBS 连接');
    const toasts: string[] = [];
    await board.exposeFunction('noteToast', (text: string) => toasts.push(text));
    await board.evaluate(() => {
      const app = window.quillexApp!;
      const show = app.showToast.bind(app);
      app.showToast = (text: string) => {
        void (window as unknown as { noteToast(t: string): void }).noteToast(text);
        show(text);
      };
    });
    // Presence rounds every 5 s ask the real relay; each answer arrives in real time.
    for (let second = 0; second < 55; second += 5) {
      await board.clock.runFor(5000);
      await board.waitForTimeout(50);
      // The pill says it is waiting, and goes by itself after 30 s while nothing changes.
      const elapsed = second + 5;
      if (elapsed === 25) expect(await board.isVisible('#overlayStatus')).toBe(true);
      if (elapsed === 35) expect(await board.isVisible('#overlayStatus')).toBe(false);
    }
    expect(await board.getAttribute('#overlayBtn', 'data-overlay-state')).toBe('waiting');
    for (let second = 55; second <= 70; second += 5) {
      await board.clock.runFor(5000);
      await board.waitForTimeout(50);
    }
    expect(await board.getAttribute('#overlayBtn', 'data-overlay-state')).toBe('disconnected');
    expect(await board.textContent('#overlayStatusText')).toBe('OBS 已断开，直播叠加已停止');
    expect(toasts).toContain('未检测到 OBS 浏览器源，直播叠加已自动停止');
  });
});
