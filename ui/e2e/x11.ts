// The windows of a virtual display as a user and a window manager see them,
// through x11-windows.py (Debian's python3-xlib).
import { execFile, spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
const WINDOWS_SCRIPT = fileURLToPath(new URL('./x11-windows.py', import.meta.url));
// Debian's python3-xlib belongs to the system Python, not to one on PATH.
const SYSTEM_PYTHON = '/usr/bin/python3';

export interface XWindow {
  id: number;
  title: string;
  pid: number | null;
  transientFor: number | null;
}

export interface XGeometry {
  x: number;
  y: number;
  width: number;
  height: number;
  screenWidth: number;
  screenHeight: number;
  /** The window manager's states without their prefix, sorted: "FULLSCREEN", "MAXIMIZED_HORZ", … */
  states: string[];
}

function sleep(ms: number): Promise<void> {
  return new Promise((done) => setTimeout(done, ms));
}

export async function x11(display: string, ...args: string[]): Promise<string> {
  const { stdout } = await run(SYSTEM_PYTHON, [WINDOWS_SCRIPT, ...args], {
    env: { ...process.env, DISPLAY: display },
    timeout: 10_000,
  });
  return stdout;
}

export async function windowGeometry(display: string, id: number): Promise<XGeometry> {
  return JSON.parse(await x11(display, 'geometry', String(id))) as XGeometry;
}

/** Polls the mapped top-level windows until `pick` finds one. */
export async function waitForWindow(
  display: string,
  what: string,
  pick: (window: XWindow) => boolean,
  timeoutMs = 20_000,
): Promise<XWindow> {
  const deadline = Date.now() + timeoutMs;
  let seen: XWindow[] = [];
  while (Date.now() < deadline) {
    seen = JSON.parse(await x11(display, 'list')) as XWindow[];
    const found = seen.find(pick);
    if (found) return found;
    await sleep(50);
  }
  throw new Error(`no ${what} on screen within ${timeoutMs} ms; windows: ${JSON.stringify(seen)}`);
}

export async function waitForWindowGone(display: string, id: number, timeoutMs = 20_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const windows = JSON.parse(await x11(display, 'list')) as XWindow[];
    if (!windows.some((window) => window.id === id)) return;
    await sleep(50);
  }
  throw new Error(`window ${id} still on screen after ${timeoutMs} ms`);
}

export interface WindowManager {
  stop(): Promise<void>;
}

/**
 * Starts Openbox on the display, for tests of what only a window manager
 * does (fullscreen, maximize): Xvfb alone leaves every window as it was.
 */
export async function startWindowManager(display: string, timeoutMs = 10_000): Promise<WindowManager> {
  const openbox = spawn('openbox', ['--sm-disable'], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
  let failure: Error | undefined;
  let running = true;
  openbox.once('error', (error) => {
    failure = error;
    running = false;
  });
  const ended = new Promise<void>((done) => openbox.once('close', () => done()));
  void ended.then(() => (running = false));
  const stop = async () => {
    if (!running) return;
    openbox.kill('SIGTERM');
    const timer = setTimeout(() => openbox.kill('SIGKILL'), 5_000);
    await ended;
    clearTimeout(timer);
  };
  const deadline = Date.now() + timeoutMs;
  while ((await x11(display, 'wm')).trim() === '') {
    if (failure || !running || Date.now() > deadline) {
      await stop();
      throw new Error(`Openbox did not start on ${display}${failure ? `: ${failure.message}` : ''}`);
    }
    await sleep(50);
  }
  return { stop };
}
