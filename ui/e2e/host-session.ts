// The real desktop host (build/test/host/quillex) under a virtual display,
// driven through its DevTools endpoint (QTWEBENGINE_REMOTE_DEBUGGING) with a
// plain WebSocket client.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import WebSocket from 'ws';
import type { PenPoint } from './input';

export const HOST_BINARY =
  process.env.QUILLEX_HOST_BIN ?? fileURLToPath(new URL('../../build/test/host/quillex', import.meta.url));
export const ASSET_ORIGIN = 'quillex://app.quillex.local';
export const CACHE_RECOVERY_MARKER = 'quillex-desktop-cache-recovery-2.0.17';

export function hostBinaryExists(): boolean {
  return existsSync(HOST_BINARY);
}

/**
 * Inside `make test` the desktop host must have been built: its tests then
 * run, and fail on a missing program, instead of being skipped.
 */
export const HOST_REQUIRED = process.env.QUILLEX_REQUIRE_HOST === '1';

/** Whether the host's tests run: the program is there, or it has to be. */
export function hostTestsRun(): boolean {
  return hostBinaryExists() || HOST_REQUIRED;
}

function sleep(ms: number): Promise<void> {
  return new Promise((done) => setTimeout(done, ms));
}

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

async function waitForExit(child: ChildProcess, ms: number): Promise<boolean> {
  if (child.exitCode !== null || child.signalCode !== null) return true;
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), ms);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve(true);
    });
  });
}

export interface VirtualDisplay {
  display: string;
  stop(): Promise<void>;
}

/** Starts Xvfb on a free display number (it reports the number itself). */
/** A virtual display of `size` pixels ("WIDTHxHEIGHT"). */
export async function startDisplay(size = '1600x1000'): Promise<VirtualDisplay> {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${size}x24`, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const number = await new Promise<string>((resolve, reject) => {
    let text = '';
    const pipe = xvfb.stdio[3] as NodeJS.ReadableStream;
    pipe.on('data', (chunk: Buffer) => {
      text += chunk.toString();
      if (text.includes('\n')) resolve(text.trim());
    });
    xvfb.once('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
    setTimeout(() => reject(new Error('Xvfb did not start')), 10_000);
  });
  return {
    display: `:${number}`,
    async stop() {
      xvfb.kill('SIGTERM');
      if (!(await waitForExit(xvfb, 5_000))) xvfb.kill('SIGKILL');
    },
  };
}

interface DevToolsTarget {
  id: string;
  type: string;
  title: string;
  url: string;
  webSocketDebuggerUrl: string;
}

/** One page target over the DevTools protocol. */
export class DevToolsPage {
  private nextId = 0;
  private readonly waiting = new Map<number, { resolve(value: unknown): void; reject(error: Error): void }>();
  private readonly listeners = new Map<string, ((params: unknown) => void)[]>();

  private constructor(private readonly socket: WebSocket) {
    socket.on('message', (data) => {
      const message = JSON.parse(data.toString()) as {
        id?: number; method?: string; params?: unknown; result?: unknown; error?: { message: string };
      };
      if (message.method) for (const listener of this.listeners.get(message.method) ?? []) listener(message.params);
      if (message.id === undefined) return;
      const call = this.waiting.get(message.id);
      if (!call) return;
      this.waiting.delete(message.id);
      if (message.error) call.reject(new Error(message.error.message));
      else call.resolve(message.result);
    });
    socket.on('close', () => {
      for (const call of this.waiting.values()) call.reject(new Error('DevTools connection closed'));
      this.waiting.clear();
    });
  }

  static async connect(url: string): Promise<DevToolsPage> {
    const socket = new WebSocket(url, { perMessageDeflate: false, maxPayload: 512 * 1024 * 1024 });
    await new Promise<void>((resolve, reject) => {
      socket.once('open', () => resolve());
      socket.once('error', reject);
    });
    return new DevToolsPage(socket);
  }

  /** Hears the protocol's events of one kind (after the domain is enabled). */
  on<T = unknown>(method: string, listener: (params: T) => void): () => void {
    const heard = listener as (params: unknown) => void;
    this.listeners.set(method, [...(this.listeners.get(method) ?? []), heard]);
    return () => this.listeners.set(method, (this.listeners.get(method) ?? []).filter((other) => other !== heard));
  }

  send<T = unknown>(method: string, params: object = {}): Promise<T> {
    // A closed connection would never answer.
    if (this.socket.readyState !== WebSocket.OPEN) return Promise.reject(new Error('DevTools connection closed'));
    const id = ++this.nextId;
    return new Promise<T>((resolve, reject) => {
      this.waiting.set(id, { resolve: resolve as (value: unknown) => void, reject });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }

  /** Evaluates an expression in the page (awaiting promises) and answers its JSON value. */
  async evaluate<T>(expression: string): Promise<T> {
    const answer = await this.send<{
      result: { value?: unknown };
      exceptionDetails?: { text: string; exception?: { description?: string } };
    }>('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (answer.exceptionDetails) {
      throw new Error(answer.exceptionDetails.exception?.description ?? answer.exceptionDetails.text);
    }
    return answer.result.value as T;
  }

  /** Polls an expression until it is truthy; a reload in between is retried. */
  async waitFor(expression: string, timeoutMs = 30_000): Promise<void> {
    const deadline = Date.now() + timeoutMs;
    let last: unknown;
    while (Date.now() < deadline) {
      try {
        if (await this.evaluate<boolean>(`!!(${expression})`)) return;
      } catch (error) {
        last = error; // the document went away during a reload
      }
      await sleep(25);
    }
    throw new Error(`timed out waiting for ${expression}${last ? ` (${String(last)})` : ''}`);
  }

  close(): void {
    this.socket.close();
  }
}

/**
 * The host object the page's bridge module took from the window, found in the
 * page's heap over the DevTools protocol: no script of the page or of a frame
 * inside it can reach it this way. Answers its remote object id.
 */
async function findHostObject(page: DevToolsPage): Promise<string> {
  type Remote = { result: { objectId?: string } };
  const prototype = await page.send<Remote>('Runtime.evaluate', { expression: 'Object.prototype', objectGroup: 'quillex-host' });
  const all = await page.send<{ objects: { objectId: string } }>('Runtime.queryObjects', {
    prototypeObjectId: prototype.result.objectId,
    objectGroup: 'quillex-host',
  });
  const found = await page.send<Remote>('Runtime.callFunctionOn', {
    objectId: all.objects.objectId,
    objectGroup: 'quillex-host',
    functionDeclaration: `function () {
      return this.find((object) => {
        try { return Object.prototype.toString.call(object) === '[object QuillexHost]'; } catch { return false; }
      }) ?? null;
    }`,
  });
  if (!found.result.objectId) throw new Error('the page holds no host bridge');
  return found.result.objectId;
}

/**
 * Runs `functionDeclaration` with the page's host object as `this` (awaiting
 * its promise); answers its JSON value, rejects with an error's message.
 */
export async function runWithHost<T = unknown>(page: DevToolsPage, functionDeclaration: string, args: unknown[] = []): Promise<T> {
  const host = await findHostObject(page);
  try {
    const answer = await page.send<{ result: { value?: unknown }; exceptionDetails?: { exception?: { description?: string }; text: string } }>(
      'Runtime.callFunctionOn',
      { objectId: host, functionDeclaration, arguments: args.map((value) => ({ value })), awaitPromise: true, returnByValue: true },
    );
    if (answer.exceptionDetails) {
      const description = answer.exceptionDetails.exception?.description;
      throw new Error(description ? description.replace(/^Error: /, '').split('\n')[0] : answer.exceptionDetails.text);
    }
    return answer.result.value as T;
  } finally {
    await page.send('Runtime.releaseObjectGroup', { objectGroup: 'quillex-host' }).catch(() => undefined);
  }
}

/** Calls a host operation as the page's bridge module does; resolves with the answer, rejects with the host's text. */
export function callHostFromTest<T = unknown>(page: DevToolsPage, operation: string, args: unknown = {}): Promise<T> {
  return runWithHost<T>(page, 'function (operation, args) { return this.invoke(operation, args); }', [operation, args]);
}

/**
 * Offers the page's host object on the window again, as the host's bootstrap
 * does at start, so that a test's own copy of the page's host modules
 * (evaluated afterwards) takes it. Tests of what frames can reach do not call this.
 */
export async function offerHostToTestModules(page: DevToolsPage): Promise<void> {
  const host = await findHostObject(page);
  try {
    await page.send('Runtime.callFunctionOn', {
      objectId: host,
      functionDeclaration: `function () { Object.defineProperty(window, '__quillexHost', { value: this, configurable: true }); }`,
    });
  } finally {
    await page.send('Runtime.releaseObjectGroup', { objectGroup: 'quillex-host' }).catch(() => undefined);
  }
}

export interface HostSession {
  child: ChildProcess;
  port: number;
  profileDir: string;
  /** Date.now() just before the process was spawned. */
  spawnedAt: number;
  targets(): Promise<DevToolsTarget[]>;
  /** Connects to the board's page once the host serves it. */
  page(timeoutMs?: number): Promise<DevToolsPage>;
  /** Closes the window the way the page does (the profile is flushed), killing the process if it hangs. */
  stop(): Promise<void>;
  output(): string;
}

export interface HostOptions {
  display: string;
  profileDir?: string;
  env?: Record<string, string>;
  /** The program to start; the test build's host by default. */
  binary?: string;
}

export async function startHost(options: HostOptions): Promise<HostSession> {
  const port = await freePort();
  const profileDir = options.profileDir ?? mkdtempSync(join(tmpdir(), 'quillex-profile-'));
  const env: Record<string, string> = {
    ...(process.env as Record<string, string>),
    DISPLAY: options.display,
    QUILLEX_PROFILE_DIR: profileDir,
    QTWEBENGINE_REMOTE_DEBUGGING: String(port),
    ...options.env,
  };
  delete env.WAYLAND_DISPLAY;
  // Chromium's sandbox does not run as root.
  if (process.getuid?.() === 0) env.QTWEBENGINE_DISABLE_SANDBOX = '1';
  const binary = options.binary ?? HOST_BINARY;
  if (!existsSync(binary)) throw new Error(`the desktop host is missing: ${binary} (make host builds it)`);
  const spawnedAt = Date.now();
  const child = spawn(binary, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stdout?.on('data', (chunk: Buffer) => (log += chunk.toString()));
  child.stderr?.on('data', (chunk: Buffer) => (log += chunk.toString()));

  const targets = async (): Promise<DevToolsTarget[]> => {
    const response = await fetch(`http://127.0.0.1:${port}/json`);
    return (await response.json()) as DevToolsTarget[];
  };

  let connected: DevToolsPage | undefined;
  const session: HostSession = {
    child,
    port,
    profileDir,
    spawnedAt,
    targets,
    output: () => log,
    async page(timeoutMs = 30_000) {
      const deadline = Date.now() + timeoutMs;
      while (Date.now() < deadline) {
        if (child.exitCode !== null) throw new Error(`the host ended (${child.exitCode}):\n${log}`);
        const board = await targets().then(
          (list) => list.find((target) => target.type === 'page' && target.url.startsWith(ASSET_ORIGIN)),
          () => undefined,
        );
        if (board) {
          connected = await DevToolsPage.connect(board.webSocketDebuggerUrl);
          return connected;
        }
        await sleep(20);
      }
      throw new Error(`the host served no page within ${timeoutMs} ms:\n${log}`);
    },
    async stop() {
      if (connected) {
        await callHostFromTest(connected, 'destroy_window').catch(() => undefined);
        connected.close();
      }
      if (await waitForExit(child, 10_000)) return;
      child.kill('SIGTERM');
      if (!(await waitForExit(child, 5_000))) child.kill('SIGKILL');
    },
  };
  return session;
}

/**
 * Waits until the board is ready in the document that follows the cache
 * recovery's reload (every start of the host reloads once; the first document
 * may still answer for a moment after the reload began).
 */
export async function waitForBoard(page: DevToolsPage, timeoutMs = 30_000): Promise<void> {
  await page.waitFor(
    `performance.getEntriesByType('navigation')[0]?.type === 'reload' &&
     sessionStorage.getItem('${CACHE_RECOVERY_MARKER}') === '1' &&
     document.documentElement.dataset.engine === 'ready' && document.documentElement.dataset.board === 'ready'`,
    timeoutMs,
  );
}

/** A pen stroke through the DevTools input pipeline (press, moves, release), as ui/e2e/input.ts sends it. */
export async function penStroke(page: DevToolsPage, points: PenPoint[]): Promise<void> {
  const pen = (p: PenPoint, force = p.force ?? 0.5) => ({
    x: p.x,
    y: p.y,
    pointerType: 'pen',
    force,
    tiltX: p.tiltX ?? 0,
    tiltY: p.tiltY ?? 0,
  });
  const [first, ...rest] = points;
  const last = rest.at(-1) ?? first;
  await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', ...pen(first, 0) });
  await page.send('Input.dispatchMouseEvent', {
    type: 'mousePressed', button: 'left', buttons: 1, clickCount: 1, ...pen(first),
  });
  for (const point of rest) {
    await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', button: 'left', buttons: 1, ...pen(point) });
  }
  await page.send('Input.dispatchMouseEvent', {
    type: 'mouseReleased', button: 'left', buttons: 0, clickCount: 1, ...pen(last, 0),
  });
}

/** A real click at the middle of an element, through the page's input pipeline. */
export async function clickElement(page: DevToolsPage, id: string): Promise<void> {
  const { x, y } = await page.evaluate<{ x: number; y: number }>(
    `(() => { const r = document.getElementById(${JSON.stringify(id)}).getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`,
  );
  for (const type of ['mousePressed', 'mouseReleased']) {
    await page.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
  }
}

/** Keeps every message the board shows in `window.__toasts`, even one repeating the text still on screen. */
export async function captureToasts(page: DevToolsPage): Promise<void> {
  await page.evaluate(`(() => {
    window.__toasts = [];
    const app = window.quillexApp;
    const show = app.showToast.bind(app);
    app.showToast = (text) => { window.__toasts.push(text); show(text); };
  })()`);
}
