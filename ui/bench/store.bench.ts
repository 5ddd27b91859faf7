// What the history and the local board store cost a user of a full page: the
// real board in headless Chromium at 1440×900 with a generated page of 2,000
// pen strokes (120 raw samples each), pen input through the DevTools protocol.
// Prints medians measured inside the page with performance.now(), and for
// the page's tasks from a trace (wall and CPU time, so a busy machine shows
// as such); nothing here passes or fails on a timing.
//
// Run from the repository root: make bench-store (builds the page first), or
// from ui/: npx vite-node bench/store.bench.ts (needs public/engine.wasm).
// The board is served from its sources so that the generator and the eraser
// can be imported next to the app and profiles show real function names; the
// start-up is also measured on the built page when ui/dist exists.
// QUILLEX_BENCH_PROFILE=1 prints a profile for every operation, not only for
// those over their target.
import { existsSync } from 'node:fs';
import { availableParallelism, loadavg } from 'node:os';
import { fileURLToPath } from 'node:url';
import type { BrowserContext, CDPSession, Page } from 'playwright-core';
import { launchChromium, serveBuiltPage, serveSources } from '../e2e/browser';
import { bundleProbes, median, printProfile, quantile, type ProfiledRun } from './bench-kit';
import type { SaveWatch } from './store-probes';

const SEED = 7;
const STROKES = 2000;
const SAMPLES = 120;
const VIEWPORT = { width: 1440, height: 900 };
const PEN_DOWN_RUNS = 30;
const SAVE_RUNS = 10;
const FIRST_SAVE_RUNS = 4;
const HISTORY_RUNS = 12;
const ERASER_RUNS = 30;
const ERASER_COLD_RUNS = 3;
const ERASER_SAMPLES = 16;
const STARTUP_RUNS = 5;
const PROFILE_ALL = process.env.QUILLEX_BENCH_PROFILE === '1';
const DIST_INDEX = fileURLToPath(new URL('../dist/index.html', import.meta.url));

/** An operation to run once more under the profiler; `prepare` is not profiled. */
type Probe = ProfiledRun;

interface Row {
  operation: string;
  values: number[];
  target?: number;
  /** Profiled when the median misses the target. */
  probe?: Probe;
}

const rows: Row[] = [];
const notes: string[] = [];

const fixed = (ms: number) => (Number.isFinite(ms) ? ms.toFixed(2) : '—');

// ---- the page ---------------------------------------------------------------------

/** Opens the board and waits for its start-up read and the save after it. */
async function openBoard(context: BrowserContext, url: string): Promise<Page> {
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(url);
  await page.waitForSelector('html[data-engine="ready"]', { timeout: 60_000 });
  await page.evaluate(async () => {
    await window.quillexApp!.store.hydratePromise;
    await window.quillexApp!.saveNow();
  });
  return page;
}

/** The board with the probes loaded and the generated page shown; `bundle` for the built page. */
async function openGeneratedBoard(context: BrowserContext, url: string, bundle?: string): Promise<Page> {
  const page = await openBoard(context, url);
  await page.addScriptTag(
    bundle === undefined
      ? { type: 'module', content: "import * as p from '/bench/store-probes.ts'; window.storeProbes = p;" }
      : { content: bundle },
  );
  await page.waitForFunction(() => 'storeProbes' in window);
  const shown = await page.evaluate(([s, n, k]) => window.storeProbes!.loadBoard(s, n, k), [SEED, STROKES, SAMPLES]);
  if (shown !== STROKES) throw new Error(`the committed layer shows ${shown} paths, not ${STROKES}`);
  return page;
}

type PenPhase = 'mouseMoved' | 'mousePressed' | 'mouseReleased';

async function pen(cdp: CDPSession, type: PenPhase, x: number, y: number, buttons = type === 'mouseReleased' ? 0 : 1): Promise<void> {
  await cdp.send('Input.dispatchMouseEvent', {
    type, x, y, button: 'left', buttons, clickCount: type === 'mouseMoved' ? 0 : 1,
    pointerType: 'pen', force: buttons ? 0.5 : 0, tiltX: 20, tiltY: 0,
  });
}

/** A short handwritten-looking stroke near (x, y) with the pen still down; answers where it is. */
async function penDownAndMove(cdp: CDPSession, x: number, y: number): Promise<[number, number]> {
  await pen(cdp, 'mouseMoved', x, y, 0);
  await pen(cdp, 'mousePressed', x, y);
  let at: [number, number] = [x, y];
  for (let i = 1; i <= 24; i++) {
    at = [x + i * 4, y + Math.sin(i / 3) * 12];
    await pen(cdp, 'mouseMoved', ...at);
  }
  return at;
}

// ---- the page's thread, from the outside ---------------------------------------------

interface TraceEvent {
  ph: string; name: string; pid: number; tid: number; ts: number; dur?: number; tdur?: number;
  args?: { name?: string };
}

/** One task of a thread: its start (trace clock, µs), wall time, the thread's own CPU time, and what took it. */
interface Task { start: number; wallMs: number; cpuMs: number; what: string; events: Set<string> }

// Trace events that say what a task did; the three largest name a task.
const TELLING = new Set([
  'TimerFire', 'HandlePostMessage', 'EventDispatch', 'FireAnimationFrame', 'FunctionCall', 'UpdateLayoutTree', 'Layout',
  'PrePaint', 'Paint', 'Layerize', 'Commit', 'MinorGC', 'MajorGC', 'V8.GCIncrementalMarking', 'ParseHTML', 'v8.compile',
  'SerializedScriptValueFactory::create', 'SerializedScriptValueFactory::deserialize', 'IDBObjectStore::putRequestSetup',
]);

/** The top-level tasks of every thread named `threadName`, in order. */
function tasksOf(events: TraceEvent[], threadName: string): Task[] {
  const threads = new Set(events.filter((e) => e.ph === 'M' && e.args?.name === threadName).map((e) => `${e.pid}:${e.tid}`));
  const byThread = new Map<string, TraceEvent[]>();
  for (const e of events) {
    const key = `${e.pid}:${e.tid}`;
    if (e.ph !== 'X' || e.dur === undefined || !threads.has(key)) continue;
    const list = byThread.get(key);
    if (list) list.push(e);
    else byThread.set(key, [e]);
  }
  const tasks: Task[] = [];
  for (const list of byThread.values()) {
    list.sort((x, y) => x.ts - y.ts || y.dur! - x.dur!);
    let current: { end: number; task: Task; shares: Map<string, number> } | null = null;
    const close = () => {
      if (!current) return;
      const top = [...current.shares].sort((x, y) => y[1] - x[1]).slice(0, 3);
      current.task.what = top.map(([name, ms]) => `${name} ${ms.toFixed(1)}`).join(', ') || 'no telling event';
      tasks.push(current.task);
    };
    for (const e of list) {
      if (current && e.ts < current.end) {
        if (TELLING.has(e.name)) {
          current.shares.set(e.name, (current.shares.get(e.name) ?? 0) + e.dur! / 1000);
          current.task.events.add(e.name);
        }
        continue;
      }
      if (e.name !== 'RunTask' && e.name !== 'ThreadControllerImpl::RunTask') continue;
      close();
      current = { end: e.ts + e.dur!, shares: new Map(), task: { start: e.ts, wallMs: e.dur! / 1000, cpuMs: (e.tdur ?? e.dur!) / 1000, what: '', events: new Set() } };
    }
    close();
  }
  return tasks;
}

/** Records a trace of the page and its worker while `work` runs. */
async function traced<T>(cdp: CDPSession, work: () => Promise<T>): Promise<[T, TraceEvent[]]> {
  const events: TraceEvent[] = [];
  // The protocol types trace events as string maps; they carry numbers too.
  const collect = (data: { value: object[] }) => events.push(...(data.value as TraceEvent[]));
  cdp.on('Tracing.dataCollected', collect);
  const complete = new Promise<void>((done) => cdp.once('Tracing.tracingComplete', () => done()));
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: ['toplevel', 'devtools.timeline', 'v8', 'blink', 'IndexedDB'] } });
  try {
    return [await work(), events];
  } finally {
    await cdp.send('Tracing.end');
    await complete;
    cdp.off('Tracing.dataCollected', collect);
  }
}

const longest = (tasks: Task[], by: (task: Task) => number): Task | null =>
  tasks.reduce<Task | null>((a, b) => (!a || by(b) > by(a) ? b : a), null);

// ---- the measurements ----------------------------------------------------------------

/** Profiles the operations measured since row `from` that missed their target, in runs outside the timed ones. */
async function profileMisses(cdp: CDPSession, from: number): Promise<void> {
  for (const row of rows.slice(from)) {
    const missed = row.target !== undefined && median(row.values) >= row.target;
    if (row.probe && (missed || PROFILE_ALL)) await printProfile((method, params) => cdp.send(method as never, params as never), row.operation, row.probe);
  }
}

async function measurePenDown(page: Page, cdp: CDPSession): Promise<void> {
  const from = rows.length;
  await page.evaluate(() => window.storeProbes!.watchPenDowns());
  const box = (await page.locator('#liveCanvas').boundingBox())!;
  const x = box.x + box.width * 0.4;
  const y = box.y + box.height * 0.5;
  const press = async () => {
    await pen(cdp, 'mouseMoved', x, y, 0);
    await pen(cdp, 'mousePressed', x, y);
    await pen(cdp, 'mouseReleased', x, y);
  };
  // A full undo list first, as after a while of writing: every press pushes onto it.
  for (let i = 0; i < 26; i++) await press();
  await page.evaluate(() => window.storeProbes!.restoreBoard());
  await page.evaluate(() => window.storeProbes!.takePenDowns());
  for (let run = 0; run < PEN_DOWN_RUNS; run++) {
    await press();
    // Back to the same 2,000 strokes (the undo list stays full).
    await page.evaluate(() => window.storeProbes!.restoreBoard());
  }
  const downs = await page.evaluate(() => window.storeProbes!.takePenDowns());
  const undoEntries = await page.evaluate(() => window.quillexApp!.history.undoStack.length);
  rows.push({ operation: 'pen-down: pointerdown handler (pen, CDP)', values: downs.map((d) => d.handlerMs), target: 2,
    probe: { prepare: () => page.evaluate(() => window.storeProbes!.restoreBoard()), run: press } });
  rows.push({ operation: 'pen-down: of which the history snapshot', values: downs.map((d) => d.historyMs) });
  notes.push(`pen-down: ${downs.length} pen presses on ${STROKES} strokes with ${undoEntries} undo entries kept`);
  await profileMisses(cdp, from);
}

/**
 * Saves watched from `trigger` until the indicator reads "saved". The longest
 * task on the page's thread comes from a trace, in wall time and in the
 * thread's own CPU time (the second stays honest on a busy machine, where a
 * thread can wait for a core in the middle of a task); long-task entries and
 * animation-frame gaps are the page's own view of the same.
 */
async function watchSaves(page: Page, cdp: CDPSession, label: string, runs: number, prepare: () => Promise<unknown>,
  trigger: () => Promise<unknown>, target?: number): Promise<void> {
  const run = async () => {
    await page.evaluate(() => window.storeProbes!.startSaveWatch());
    await trigger();
    return page.evaluate(() => window.storeProbes!.finishSaveWatch());
  };
  const watches: SaveWatch[] = [];
  const worst: Task[] = [];
  const worstCpu: Task[] = [];
  const saveWork: number[] = [];
  const workerCpu: number[] = [];
  for (let i = 0; i < runs; i++) {
    await prepare();
    const [watch, events] = await traced(cdp, run);
    const tasks = tasksOf(events, 'CrRendererMain');
    watches.push(watch);
    worst.push(longest(tasks, (t) => t.wallMs)!);
    worstCpu.push(longest(tasks, (t) => t.cpuMs)!);
    // The store's own tasks: the autosave timer (which posts the save) and the worker's answer.
    const store = tasks.filter((t) => t.events.has('TimerFire') || t.events.has('HandlePostMessage'));
    saveWork.push(Math.max(0, ...store.map((t) => t.cpuMs)));
    workerCpu.push(tasksOf(events, 'DedicatedWorker thread').reduce((sum, t) => sum + t.cpuMs, 0));
  }
  rows.push({ operation: `${label}: longest task on the page's thread (wall)`, values: worst.map((t) => t.wallMs), target,
    probe: { prepare, run } });
  rows.push({ operation: `${label}: longest task on the page's thread (CPU)`, values: worstCpu.map((t) => t.cpuMs) });
  rows.push({ operation: `${label}: longest task of the store on the page's thread (CPU)`, values: saveWork });
  rows.push({ operation: `${label}: longest long-task entry (0: none of 50 ms or more)`,
    values: watches.map((w) => Math.max(0, ...w.longTasks)) });
  rows.push({ operation: `${label}: longest animation-frame gap`, values: watches.map((w) => w.maxFrameGapMs) });
  rows.push({ operation: `${label}: until the indicator reads saved`, values: watches.map((w) => w.savedMs) });
  rows.push({ operation: `${label}: the worker's CPU time`, values: workerCpu });
  const top = longest(worst, (t) => t.wallMs)!;
  const typical = worst.slice().sort((a, b) => a.wallMs - b.wallMs)[worst.length >> 1];
  notes.push(
    `${label}: long-task entries in ${watches.filter((w) => w.longTasks.length).length}/${runs} runs; the longest traced task ` +
      `(${top.wallMs.toFixed(1)} ms wall, ${top.cpuMs.toFixed(1)} ms CPU) was ${top.what}; a typical one ` +
      `(${typical.wallMs.toFixed(1)} ms wall) was ${typical.what}`,
  );
}

async function measureSaves(page: Page, cdp: CDPSession): Promise<void> {
  const from = rows.length;
  // Every stroke new to the store: deep copies the page and the store have never seen.
  await watchSaves(page, cdp, 'first save of the 2,000 strokes', FIRST_SAVE_RUNS,
    async () => {
      await page.evaluate(() => window.storeProbes!.restoreBoard(true));
      await page.evaluate(() => window.storeProbes!.framePainted());
    },
    () => page.evaluate(() => window.storeProbes!.scheduleSave()));
  // The board as the store now holds it; then one new stroke, from the pen's release.
  await page.evaluate(() => window.storeProbes!.restoreBoard());
  await page.evaluate(() => window.quillexApp!.saveNow());
  const box = (await page.locator('#liveCanvas').boundingBox())!;
  let at: [number, number] = [0, 0];
  let row = 0;
  await watchSaves(page, cdp, 'autosave after one new stroke', SAVE_RUNS,
    async () => {
      at = await penDownAndMove(cdp, box.x + box.width * 0.3, box.y + box.height * (0.3 + 0.04 * (row++ % 10)));
      await page.evaluate(() => window.storeProbes!.framePainted());
    },
    () => pen(cdp, 'mouseReleased', ...at), 16);
  await profileMisses(cdp, from);
}

async function measureUndoRedo(page: Page, cdp: CDPSession): Promise<void> {
  const from = rows.length;
  await page.evaluate(() => window.storeProbes!.restoreBoard());
  const box = (await page.locator('#liveCanvas').boundingBox())!;
  const steps = { undo: [] as number[], redo: [] as number[], undoPainted: [] as number[], redoPainted: [] as number[] };
  const writeOne = async (i: number) => {
    const at = await penDownAndMove(cdp, box.x + box.width * 0.5, box.y + box.height * (0.3 + 0.04 * (i % 10)));
    await pen(cdp, 'mouseReleased', ...at);
  };
  for (let run = 0; run < HISTORY_RUNS; run++) {
    await writeOne(run);
    const undo = await page.evaluate(() => window.storeProbes!.timeHistoryStep('undo'));
    const redo = await page.evaluate(() => window.storeProbes!.timeHistoryStep('redo'));
    if (redo.paths !== undo.paths + 1) throw new Error('redo did not bring the stroke back');
    steps.undo.push(undo.ms);
    steps.undoPainted.push(undo.paintedMs);
    steps.redo.push(redo.ms);
    steps.redoPainted.push(redo.paintedMs);
    // The saves undo and redo scheduled, before the next stroke.
    await page.evaluate(() => window.quillexApp!.saveNow());
  }
  const undo: Probe = { prepare: () => writeOne(0), run: () => page.evaluate(() => window.storeProbes!.timeHistoryStep('undo')) };
  const redo: Probe = { prepare: () => writeOne(0).then(undo.run), run: () => page.evaluate(() => window.storeProbes!.timeHistoryStep('redo')) };
  rows.push({ operation: 'undo: app.undo() (snapshot, paper, layout, layer rebuild)', values: steps.undo, target: 50, probe: undo });
  rows.push({ operation: 'undo: to the next frame rendered', values: steps.undoPainted });
  rows.push({ operation: 'redo: app.redo()', values: steps.redo, target: 50, probe: redo });
  rows.push({ operation: 'redo: to the next frame rendered', values: steps.redoPainted });
  await profileMisses(cdp, from);
}

async function measureEraser(page: Page, cdp: CDPSession): Promise<void> {
  const from = rows.length;
  const size = await page.evaluate(() => window.storeProbes!.selectTool('eraser'));
  const restore = async (fresh: boolean) => {
    await page.evaluate((f) => window.storeProbes!.restoreBoard(f), fresh);
    await page.evaluate(() => window.storeProbes!.framePainted());
  };
  const run = () => page.evaluate((n) => window.storeProbes!.timeEraserFlush(n), ERASER_SAMPLES);
  const flush = async (fresh: boolean) => {
    await restore(fresh);
    return run();
  };
  const cold = [];
  for (let i = 0; i < ERASER_COLD_RUNS; i++) cold.push(await flush(true));
  const warm = [];
  const next = [];
  for (let i = 0; i < ERASER_RUNS; i++) {
    warm.push(await flush(false));
    // The following frame of the same gesture, a row lower: the page has just lost strokes.
    next.push(await page.evaluate((n) => window.storeProbes!.timeEraserFlush(n, 150), ERASER_SAMPLES));
  }
  rows.push({ operation: `eraser: flush of ${ERASER_SAMPLES} queued samples`, values: warm.map((f) => f.ms), target: 2,
    probe: { prepare: () => restore(false), run } });
  rows.push({ operation: 'eraser: the next batch of the same sweep', values: next.map((f) => f.ms) });
  // Records fresh from the database have no cached hit-test bounds yet: the first touch pays for all of them.
  rows.push({ operation: 'eraser: the same on strokes never hit-tested (first touch)', values: cold.map((f) => f.ms) });
  notes.push(`eraser: size ${size}, a batch across the middle of the page removed ${median(warm.map((f) => f.removed))} strokes, ` +
    `the next one ${median(next.map((f) => f.removed))}`);
  await profileMisses(cdp, from);
  await page.evaluate(() => window.storeProbes!.restoreBoard());
  await page.evaluate(() => window.storeProbes!.selectTool('pen'));
}

// ---- start-up ----------------------------------------------------------------------

interface StartupMarks {
  engineReady?: number;
  readStart?: number;
  readDone?: number;
  applyStart?: number;
  applyDone?: number;
  shown?: number;
  painted?: number;
}

declare global {
  interface Window {
    startupMarks?: StartupMarks;
  }
}

/**
 * Runs in the page before its own scripts (times are from navigation start):
 * marks when the app exists, the start-up read is asked for and answered,
 * the stored board is applied, and the first frame that shows every path
 * has been rendered.
 */
function markStartup(paths: number): void {
  const marks: StartupMarks = {};
  window.startupMarks = marks;
  let current: unknown;
  Object.defineProperty(window, 'quillexApp', {
    configurable: true,
    get: () => current,
    set(app: NonNullable<Window['quillexApp']>) {
      current = app;
      marks.engineReady = performance.now();
      const hydrate = app.store.hydrate.bind(app.store);
      app.store.hydrate = (...args) => {
        marks.readStart = performance.now();
        return hydrate(...args).then((board) => {
          marks.readDone = performance.now();
          return board;
        });
      };
      const model = app.model;
      const replace = model.replace.bind(model);
      model.replace = (board, cause) => {
        marks.applyStart = performance.now();
        replace(board, cause);
        marks.applyDone = performance.now();
      };
    },
  });
  const frame = () => {
    const layer = document.getElementById('committedStrokeLayer');
    if (!layer || layer.childElementCount < paths) return requestAnimationFrame(frame);
    marks.shown = performance.now();
    setTimeout(() => (marks.painted = performance.now()), 0);
  };
  requestAnimationFrame(frame);
}

/**
 * Reloads the page with the board stored and times its start-up. A trace of
 * the reload splits the database read: the worker's CPU time until the page
 * received the board (open, read, encode) and the page's task that decoded it.
 */
async function measureStartup(page: Page, cdp: CDPSession, label: string): Promise<void> {
  const runs: Required<StartupMarks>[] = [];
  const decode: Task[] = [];
  const worker: number[] = [];
  for (let run = 0; run < STARTUP_RUNS; run++) {
    // Nothing pending, so leaving the page writes no fallback copy that start-up would read instead.
    await page.evaluate(() => window.quillexApp!.saveNow());
    const [marks, events] = await traced(cdp, async () => {
      await page.reload();
      const handle = await page.waitForFunction(() => window.startupMarks?.painted !== undefined && window.startupMarks,
        undefined, { timeout: 120_000 });
      return (await handle.jsonValue()) as Required<StartupMarks>;
    });
    runs.push(marks);
    // The board arrives in the one message event that decodes it; the worker's tasks before it read it.
    const tasks = tasksOf(events, 'CrRendererMain');
    const received = longest(tasks.filter((t) => t.events.has('HandlePostMessage')), (t) => t.wallMs);
    if (received) decode.push(received);
    if (received && run === STARTUP_RUNS - 1) notes.push(`start-up (${label}): the task that received the board was ${received.what}`);
    const workerTasks = tasksOf(events, 'DedicatedWorker thread').filter((t) => !received || t.start < received.start);
    worker.push(workerTasks.reduce((sum, t) => sum + t.cpuMs, 0));
    // The read has settled before the next reload (the board itself is not sent back here).
    await page.waitForFunction(() => window.quillexApp?.store.hydratePromise);
    await page.evaluate(() => window.quillexApp!.store.hydratePromise!.then(() => undefined));
  }
  const values = (f: (m: Required<StartupMarks>) => number) => runs.map(f);
  const name = (what: string) => `start-up (${label}): ${what}`;
  rows.push({ operation: name(`navigation to all ${STROKES} paths painted`), values: values((m) => m.painted) });
  rows.push({ operation: name('of which until the app started (scripts, engine)'), values: values((m) => m.engineReady) });
  rows.push({ operation: name('of which the database read, asked to answered'), values: values((m) => m.readDone - m.readStart) });
  rows.push({ operation: name('  within it, the page decoding the board (wall)'), values: decode.map((t) => t.wallMs) });
  rows.push({ operation: name('  within it, the page decoding the board (CPU)'), values: decode.map((t) => t.cpuMs) });
  rows.push({ operation: name("  within it, the worker's CPU time (start, open, read, encode)"), values: worker });
  rows.push({ operation: name('of which applying the board (all paths built)'), values: values((m) => m.applyDone - m.applyStart) });
  rows.push({ operation: name('of which the first frame with the paths'), values: values((m) => m.painted - m.applyDone) });
}

const started = Date.now();
const loadAtStart = loadavg()[0];
/** Where the run is, on stderr, since a run takes minutes. */
function progress(step: string): void {
  console.error(`[${((Date.now() - started) / 1000).toFixed(0).padStart(4)} s] ${step}`);
}

// ---- the table ----------------------------------------------------------------------

function printTable(): void {
  const cells = rows.map((row) => {
    const m = median(row.values);
    const within = row.target === undefined ? '—' : m < row.target ? 'yes' : 'NO';
    return [row.operation, fixed(m), fixed(quantile(row.values, 0.95)), fixed(Math.max(...row.values)),
      row.target === undefined ? '—' : `< ${row.target}`, within, String(row.values.length)];
  });
  const head = ['operation (ms)', 'median', 'p95', 'max', 'target', 'within', 'runs'];
  const widths = head.map((h, i) => Math.max(h.length, ...cells.map((row) => row[i].length)));
  const line = (row: string[]) => row.map((cell, i) => (i === 0 ? cell.padEnd(widths[i]) : cell.padStart(widths[i]))).join('  ');
  console.log(`\nStore benchmark: ${STROKES} pen strokes × ${SAMPLES} samples, ${VIEWPORT.width}×${VIEWPORT.height}, headless Chromium`);
  // Wall times grow with the machine's load; CPU rows do not.
  console.log(`(${availableParallelism()} cores, load average ${loadAtStart.toFixed(1)} at the start, ${loadavg()[0].toFixed(1)} at the end)`);
  console.log(line(head));
  console.log(widths.map((w) => '-'.repeat(w)).join('  '));
  for (const row of cells) console.log(line(row));
  for (const note of notes) console.log(`  · ${note}`);
}

async function main(): Promise<void> {
  const browser = await launchChromium();
  const sources = await serveSources();
  const built = existsSync(DIST_INDEX) ? await serveBuiltPage() : null;
  try {
    const context = await browser.newContext({ viewport: VIEWPORT });
    await context.addInitScript(markStartup, STROKES);
    const page = await openGeneratedBoard(context, sources.url);
    const cdp = await context.newCDPSession(page);
    progress('saves');
    await measureSaves(page, cdp);
    progress('pen-down');
    await measurePenDown(page, cdp);
    progress('undo and redo');
    await measureUndoRedo(page, cdp);
    progress('eraser');
    await measureEraser(page, cdp);

    // Start-up: the board saved above, read back by a reloaded page.
    progress('start-up, sources');
    await page.evaluate(() => window.storeProbes!.restoreBoard());
    await measureStartup(page, cdp, 'sources');
    if (built) {
      // The built page has another origin, so its database gets the same board first.
      progress('start-up, built page');
      await page.close();
      const other = await openGeneratedBoard(context, built.url, await bundleProbes('store-probes.ts', 'storeProbes'));
      await other.evaluate(() => window.quillexApp!.saveNow());
      await measureStartup(other, await context.newCDPSession(other), 'built page');
    }
    printTable();
  } finally {
    await browser.close();
    await sources.close();
    await built?.close();
  }
}

await main();
