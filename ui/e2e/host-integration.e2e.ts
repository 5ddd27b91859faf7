// The real desktop host under Xvfb, used the way a teacher uses it: ink that
// was saved is there after a restart, closing the window asks first, and the
// page's alert and confirm are native boxes answered from the keyboard.
// Xvfb has no window manager, so x11-windows.py sends the close requests and
// the key presses a window manager and a user would.
import { afterEach, describe, expect, it } from 'vitest';
import { type ChildProcess } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  HOST_BINARY,
  callHostFromTest,
  hostTestsRun,
  penStroke,
  startDisplay,
  startHost,
  waitForBoard,
  type DevToolsPage,
  type HostSession,
  type VirtualDisplay,
} from './host-session';
import { wave } from './input';
import { waitForWindow, waitForWindowGone, x11, type XWindow } from './x11';

const available = hostTestsRun();
if (!available) console.warn(`host integration tests skipped: ${HOST_BINARY} does not exist (make host builds it)`);

const PRODUCT = 'Velmoran白板';
const CLOSE_BOX_TITLE = `退出${PRODUCT}`;
const SAVED = '已保存到本机';

/** The board's window: the host's own top-level window that belongs to no other. */
const mainWindow = (display: string, host: HostSession) =>
  waitForWindow(display, 'main window', (w) => w.pid === host.child.pid && w.transientFor === null);

/** A message box of the host over its main window. */
const messageBox = (display: string, owner: XWindow, title: string) =>
  waitForWindow(display, `message box "${title}"`, (w) => w.transientFor === owner.id && w.title === title);

/** Resolves with the exit code and signal, or rejects if the process is still running after `ms`. */
function exited(child: ChildProcess, ms: number): Promise<{ code: number | null; signal: NodeJS.Signals | null }> {
  if (child.exitCode !== null || child.signalCode !== null) {
    return Promise.resolve({ code: child.exitCode, signal: child.signalCode });
  }
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the host still runs after ${ms} ms`)), ms);
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal });
    });
  });
}

const running = (child: ChildProcess) => child.exitCode === null && child.signalCode === null;

interface SavedStroke {
  id: string;
  points: { x: number; y: number; pressure: number; pointerType: string }[];
}

describe.skipIf(!available)('desktop host with a user', () => {
  let display: VirtualDisplay | undefined;
  const hosts: HostSession[] = [];
  const folders: string[] = [];

  /** A host on this test's display; the board is ready in the document that follows the start-up reload. */
  async function openHost(profileDir: string): Promise<{ host: HostSession; page: DevToolsPage }> {
    display ??= await startDisplay();
    const host = await startHost({ display: display.display, profileDir });
    hosts.push(host);
    const page = await host.page();
    await waitForBoard(page);
    return { host, page };
  }

  function newProfile(): string {
    const folder = mkdtempSync(join(tmpdir(), 'quillex-profile-'));
    folders.push(folder);
    return folder;
  }

  /**
   * The page subscribes to close requests while it starts. Host calls are
   * handled in order, so once a later call is answered the host holds close
   * requests for the page.
   */
  async function closeRequestsReachThePage(page: DevToolsPage): Promise<void> {
    await callHostFromTest(page, 'videos_folder');
  }

  // Each test starts the host once or twice; the waits inside are bounded on their own.
  const TEST_TIMEOUT = 120_000;

  afterEach(async () => {
    // Killed rather than closed: a box left open would hold any page-side close.
    for (const host of hosts.splice(0)) {
      if (!running(host.child)) continue;
      host.child.kill('SIGTERM');
      await exited(host.child, 5_000).catch(() => {
        host.child.kill('SIGKILL');
        return exited(host.child, 5_000);
      });
    }
    await display?.stop();
    display = undefined;
    for (const folder of folders.splice(0)) rmSync(folder, { recursive: true, force: true });
  });

  it('keeps a saved pen stroke through a restart with the same profile', async () => {
    const profile = newProfile();
    const first = await openHost(profile);
    const box = await first.page.evaluate<{ x: number; y: number }>(
      `(() => { const r = document.getElementById('liveCanvas').getBoundingClientRect(); return { x: r.x, y: r.y }; })()`,
    );
    await penStroke(first.page, wave(box.x + 300, box.y + 250, 400, 40, { tiltX: 20, tiltY: -10 }));
    await first.page.waitFor(`window.quillexApp.page.strokes.length === 1`);
    const drawn = await first.page.evaluate<SavedStroke>(`window.quillexApp.page.strokes[0]`);
    expect(drawn.points.length).toBeGreaterThan(10);
    expect(new Set(drawn.points.map((p) => p.pointerType))).toEqual(new Set(['pen']));

    // The indicator says saved and no save is pending or still being written.
    await first.page.waitFor(
      `document.getElementById('saveState').textContent === '${SAVED}' &&
       window.quillexApp.saveTimer === 0 && window.quillexApp.savesInFlight === 0`,
    );
    // What the indicator promises: even a host that dies now keeps the stroke.
    first.host.child.kill('SIGKILL');
    await exited(first.host.child, 10_000);

    const second = await openHost(profile);
    await second.page.waitFor(`window.quillexApp.page.strokes.length > 0`, 30_000);
    const restored = await second.page.evaluate<SavedStroke[]>(`window.quillexApp.page.strokes`);
    expect(restored).toHaveLength(1);
    expect(restored[0].id).toBe(drawn.id);
    expect(restored[0].points).toEqual(drawn.points);
  }, TEST_TIMEOUT);

  it('keeps a stroke saved while the database fails through a kill, even when local storage never reached the disk', async () => {
    const profile = newProfile();
    const first = await openHost(profile);
    // Another program takes the database to a newer version: this board can no longer write it.
    expect(
      await first.page.evaluate<boolean>(`new Promise((done) => {
        const opening = indexedDB.open('quillex-assets-v1', 9);
        opening.onsuccess = () => { opening.result.close(); done(true); };
        opening.onerror = () => done(false);
      })`),
    ).toBe(true);
    const box = await first.page.evaluate<{ x: number; y: number }>(
      `(() => { const r = document.getElementById('liveCanvas').getBoundingClientRect(); return { x: r.x, y: r.y }; })()`,
    );
    await penStroke(first.page, wave(box.x + 300, box.y + 250, 400, 40));
    await first.page.waitFor(
      `window.quillexApp.page.strokes.length === 1 &&
       document.getElementById('saveState').textContent === '${SAVED}' &&
       window.quillexApp.saveTimer === 0 && window.quillexApp.savesInFlight === 0`,
    );
    const id = await first.page.evaluate<string>(`window.quillexApp.page.strokes[0].id`);
    expect(readFileSync(join(profile, 'board-copy.json'), 'utf8')).toContain(id);

    first.host.child.kill('SIGKILL');
    await exited(first.host.child, 10_000);
    // What the web-view had not yet written of local storage is lost with it.
    rmSync(join(profile, 'profile', 'Local Storage'), { recursive: true, force: true });

    const second = await openHost(profile);
    await second.page.waitFor(`window.quillexApp.page.strokes.length > 0`, 30_000);
    expect(await second.page.evaluate<string[]>(`window.quillexApp.page.strokes.map((s) => s.id)`)).toEqual([id]);
  }, TEST_TIMEOUT);

  it('asks before closing: Cancel keeps the window, OK ends the host with exit code 0', async () => {
    const { host, page } = await openHost(newProfile());
    const screen = display!.display;
    const window = await mainWindow(screen, host);
    expect(window.title).toBe('Velmoran白板 · 高品质手写白板');
    await closeRequestsReachThePage(page);

    await x11(screen, 'close', String(window.id));
    const firstBox = await messageBox(screen, window, CLOSE_BOX_TITLE);
    // The box is window-modal without a nested loop: the page still answers.
    expect(await page.evaluate('window.quillexApp.closePromptOpen')).toBe(true);
    await x11(screen, 'key', String(firstBox.id), 'Escape');
    await waitForWindowGone(screen, firstBox.id);
    await page.waitFor('window.quillexApp.closePromptOpen === false');
    expect(running(host.child)).toBe(true);
    expect(await page.evaluate('1 + 1')).toBe(2);
    expect(await page.evaluate('document.documentElement.dataset.engine')).toBe('ready');

    // Cancel did not approve anything: the next request asks again.
    await x11(screen, 'close', String(window.id));
    const secondBox = await messageBox(screen, window, CLOSE_BOX_TITLE);
    await x11(screen, 'key', String(secondBox.id), 'Return');
    expect(await exited(host.child, 30_000)).toEqual({ code: 0, signal: null });
  }, TEST_TIMEOUT);

  it("shows the page's alert and confirm as native boxes answered from the keyboard", async () => {
    const { host, page } = await openHost(newProfile());
    const screen = display!.display;
    const window = await mainWindow(screen, host);
    const productBox = () => messageBox(screen, window, PRODUCT);

    // Started from a timer so that the DevTools call returns while the box is up.
    const ask = (text: string) =>
      page.evaluate(`setTimeout(() => { window.__answers.push(confirm(${JSON.stringify(text)})); }, 0), true`);
    await page.evaluate('window.__answers = []; true');

    await ask('清空这一页吗？');
    let box = await productBox();
    await x11(screen, 'key', String(box.id), 'Escape');
    await waitForWindowGone(screen, box.id);
    await page.waitFor('window.__answers.length === 1');

    await ask('保存这块白板吗？');
    box = await productBox();
    await x11(screen, 'key', String(box.id), 'Return');
    await waitForWindowGone(screen, box.id);
    await page.waitFor('window.__answers.length === 2');
    expect(await page.evaluate('window.__answers')).toEqual([false, true]);

    // alert holds the page until it is answered: a DevTools call sent while
    // the box is up gets no answer before the key press, and its answer shows
    // that the code after alert ran first.
    await page.evaluate(`setTimeout(() => {
        alert('录制已保存');
        document.title = 'alert answered';
      }, 0), true`);
    box = await productBox();
    let pageAnswered = false;
    const probe = page.evaluate<string>('document.title').then((title) => {
      pageAnswered = true;
      return title;
    });
    await waitForWindow(screen, 'alert box', (w) => w.id === box.id);
    expect(pageAnswered).toBe(false);
    await x11(screen, 'key', String(box.id), 'Return');
    expect(await probe).toBe('alert answered');
    await waitForWindowGone(screen, box.id);
    expect(running(host.child)).toBe(true);
  }, TEST_TIMEOUT);
});
