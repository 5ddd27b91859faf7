// The two places a page benchmark runs the built board: the desktop host
// under Xvfb (its DevTools port) and headless Chromium, both reached through
// the same small interface.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchChromium, serveBuiltPage } from '../e2e/browser';
import { downloadedBytes } from '../e2e/export-session';
import { hostBinaryExists, startDisplay, startHost, waitForBoard, type VirtualDisplay } from '../e2e/host-session';

/** A page of the board, in the host or in Chromium, spoken to over the DevTools protocol. */
export interface BoardTarget {
  evaluate<T>(expression: string): Promise<T>;
  /** A DevTools command to the page (input, tracing). */
  send<T = unknown>(method: string, params?: object): Promise<T>;
  /** Hears the page's DevTools events of one kind until the answered function is called. */
  on<T = unknown>(method: string, listener: (params: T) => void): () => void;
  /** Reloads the page and waits until its board is ready. */
  reload(): Promise<void>;
  /** Resident memory of the whole program (every process of it), bytes. */
  residentBytes(): number;
  /** The program's processes. */
  processIds(): number[];
  /** The next file the page hands to the browser's download (headless Chromium only). */
  nextDownload?(timeoutMs: number): Promise<{ name: string; bytes: Buffer }>;
  close(): Promise<void>;
}

/** What a place starts its program with beyond the usual: the host's environment, Chromium's switches. */
export interface PlaceOptions {
  hostEnv?: Record<string, string>;
  browserArgs?: readonly string[];
}

/** Resident set size of a process and all its descendants, from ps. */
export function treeResidentBytes(rootPid: number, descendants = true): number {
  const { rss, tree } = processTable();
  return (descendants ? tree(rootPid) : [rootPid]).reduce((total, pid) => total + (rss.get(pid) ?? 0), 0);
}

/** The descendants of a process, without it. */
export function descendantIds(rootPid: number): number[] {
  return processTable().tree(rootPid).filter((pid) => pid !== rootPid);
}

function processTable(): { rss: Map<number, number>; tree(rootPid: number): number[] } {
  const rows = execFileSync('ps', ['-e', '-o', 'pid=,ppid=,rss='], { encoding: 'utf8' })
    .trim()
    .split('\n')
    .map((line) => line.trim().split(/\s+/).map(Number));
  const children = new Map<number, number[]>();
  const rss = new Map<number, number>();
  for (const [pid, ppid, kb] of rows) {
    rss.set(pid, kb * 1024);
    children.set(ppid, [...(children.get(ppid) ?? []), pid]);
  }
  const tree = (rootPid: number) => {
    const pids: number[] = [];
    const todo = [rootPid];
    while (todo.length) {
      const pid = todo.pop()!;
      pids.push(pid);
      todo.push(...(children.get(pid) ?? []));
    }
    return pids;
  };
  return { rss, tree };
}

/** The desktop host with `probes` run in every document as `window[globalName]`. */
export async function hostTarget(
  display: VirtualDisplay,
  probes: string,
  globalName: string,
  env?: Record<string, string>,
): Promise<BoardTarget> {
  const profileDir = mkdtempSync(join(tmpdir(), 'quillex-bench-'));
  const host = await startHost({ display: display.display, profileDir, env });
  const page = await host.page();
  await page.send('Page.enable');
  await page.send('Page.addScriptToEvaluateOnNewDocument', { source: probes });
  await waitForBoard(page);
  // The document that came up before the script was added has no probes yet.
  await page.evaluate(`(location.reload(), 0)`).catch(() => undefined);
  const waitReady = () => page.waitFor(`window.${globalName} && document.documentElement.dataset.board === 'ready'`, 60_000);
  await new Promise((done) => setTimeout(done, 500));
  await waitReady();
  return {
    evaluate: (expression) => page.evaluate(expression),
    send: (method, params) => page.send(method, params),
    on: (method, listener) => page.on(method, listener),
    async reload() {
      await page.send('Page.reload', {});
      await new Promise((done) => setTimeout(done, 200));
      await waitReady();
    },
    residentBytes: () => treeResidentBytes(host.child.pid!),
    processIds: () => [host.child.pid!, ...descendantIds(host.child.pid!)],
    async close() {
      await host.stop();
      rmSync(profileDir, { recursive: true, force: true });
    },
  };
}

/** A fresh headless Chromium with the page at `url` and `probes` in every document. */
export async function chromiumTarget(url: string, probes: string, browserArgs: readonly string[] = []): Promise<BoardTarget> {
  const browser = await launchChromium(browserArgs);
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript({ content: probes });
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  const cdp = await context.newCDPSession(page);
  const ready = () => page.waitForFunction(() => document.documentElement.dataset.board === 'ready', undefined, { timeout: 60_000 });
  await page.goto(url);
  await ready();
  return {
    evaluate: (expression) => page.evaluate(expression),
    send: (method, params) => cdp.send(method as never, params as never),
    on(method, listener) {
      const heard = listener as (params: unknown) => void;
      cdp.on(method as never, heard);
      return () => cdp.off(method as never, heard);
    },
    async reload() {
      await page.reload();
      await ready();
    },
    // The browser runs as a child of this process: everything below it but this process itself.
    residentBytes: () => treeResidentBytes(process.pid) - treeResidentBytes(process.pid, false),
    processIds: () => descendantIds(process.pid),
    async nextDownload(timeoutMs) {
      const download = await page.waitForEvent('download', { timeout: timeoutMs });
      return { name: download.suggestedFilename(), bytes: await downloadedBytes(download) };
    },
    async close() {
      await context.close();
      await browser.close();
    },
  };
}

/** One of the places a benchmark runs in, with what it needs (a display, a server) around it. */
export interface BenchPlace {
  title: string;
  /** A fresh target with the probes; the caller closes it. */
  open(): Promise<BoardTarget>;
}

/**
 * Runs `visit` in each place of `targets` ("host", "chromium"): the desktop
 * host under Xvfb and the built page in headless Chromium. A host that is
 * not built is said and skipped.
 */
export async function forEachPlace(
  targets: readonly string[],
  probes: string,
  globalName: string,
  visit: (place: BenchPlace) => Promise<void>,
  options: PlaceOptions = {},
): Promise<void> {
  if (targets.includes('host')) {
    if (!hostBinaryExists()) console.log('host skipped: the host is not built (make host)');
    else {
      const display = await startDisplay();
      try {
        await visit({ title: 'desktop host under Xvfb', open: () => hostTarget(display, probes, globalName, options.hostEnv) });
      } finally {
        await display.stop();
      }
    }
  }
  if (targets.includes('chromium')) {
    const server = await serveBuiltPage();
    try {
      await visit({ title: 'headless Chromium', open: () => chromiumTarget(server.url, probes, options.browserArgs) });
    } finally {
      await server.close();
    }
  }
}

/** Opens a target, runs `measure` on it and closes it whatever happens. */
export async function withTarget(place: BenchPlace, measure: (target: BoardTarget) => Promise<void>): Promise<void> {
  const target = await place.open();
  try {
    await measure(target);
  } finally {
    await target.close();
  }
}
