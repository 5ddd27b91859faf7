// What a user of a full page waits for: the real board in headless Chromium
// at 1440×900 with a generated page of 2,000 pen strokes (120 raw samples
// each), driven with pen input through the DevTools protocol. Prints medians
// measured with performance.now() inside the page; nothing here passes or
// fails on a timing.
//
// Run from the repository root: make bench-page (builds the page first).
// QUILLEX_BENCH_PROFILE=1 serves the sources instead of the built page (so
// function names are readable) and prints where the time goes per operation.
import { loadavg } from 'node:os';
import type { Browser, CDPSession, Page } from 'playwright-core';
import { launchChromium, serveBuiltPage, serveSources } from '../e2e/browser';
import { addSelfTime, bundleProbes, quantile } from './bench-kit';
import type { CommitTiming, FrameRun, LiveRender, OpeningTiming, PenPoint } from './page-probes';

const SEED = 7;
const STROKES = 2000;
const SAMPLES = 120;
const LIVE_SAMPLES = 2000;
const LIVE_RUNS = 3;
const COMMIT_RUNS = 25;
const FRAME_RUNS = 3;
const OPEN_RUNS = 5;
const PROFILE = process.env.QUILLEX_BENCH_PROFILE === '1';
// Headless Chromium draws at 60 Hz, so a frame interval never goes below
// 16.7 ms; a frame that took longer than one vsync shows up as 33 ms or more.
// The limit leaves room for timer jitter around one vsync.
const FRAME_TARGET = 17;

// A row is judged on its median; frame intervals on their 95th percentile,
// since a scroll that drops every tenth frame has a perfect median.
type Row = { operation: string; values: number[]; p95?: boolean; target?: number; judgeP95?: boolean };
const rows: Row[] = [];
const notes: string[] = [];

// Runs in the page before its own scripts: counts calls into engine.wasm by
// export name, so the benchmark can tell whether ink was recomputed. The
// instance's exports are frozen, so the wrapper hands out a copy.
function countEngineCalls(): void {
  const counts: Record<string, number> = {};
  window.engineCalls = counts;
  const instantiate = WebAssembly.instantiate as (source: unknown, imports?: WebAssembly.Imports) => Promise<unknown>;
  const wrap = (instance: WebAssembly.Instance): WebAssembly.Instance => {
    const exports: Record<string, unknown> = {};
    for (const [name, value] of Object.entries(instance.exports)) {
      if (typeof value !== 'function') exports[name] = value;
      else {
        const call = value as (...args: number[]) => number;
        exports[name] = (...args: number[]) => {
          counts[name] = (counts[name] ?? 0) + 1;
          return call(...args);
        };
      }
    }
    return { exports } as WebAssembly.Instance;
  };
  WebAssembly.instantiate = (async (source: unknown, imports?: WebAssembly.Imports) => {
    const result = await instantiate(source, imports);
    if (result instanceof WebAssembly.Instance) return wrap(result);
    const { module, instance } = result as WebAssembly.WebAssemblyInstantiatedSource;
    return { module, instance: wrap(instance) };
  }) as typeof WebAssembly.instantiate;
}

interface BoardPage {
  page: Page;
  cdp: CDPSession;
  close(): Promise<void>;
}

/**
 * The board in a browser context of its own (so its local store starts
 * empty, as on a first visit), with the probes loaded and the page generated.
 */
async function openBoardPage(browser: Browser, url: string, probes: string | null): Promise<BoardPage> {
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.addInitScript(countEngineCalls);
  const cdp = await context.newCDPSession(page);
  await page.goto(url);
  await page.waitForSelector('html[data-engine="ready"]', { timeout: 30_000 });
  await page.waitForSelector('html[data-board="ready"]', { timeout: 30_000 });
  await page.addScriptTag(
    probes === null
      ? { type: 'module', content: "import * as probes from '/bench/page-probes.ts'; window.pageProbes = probes;" }
      : { content: probes },
  );
  await page.waitForFunction(() => 'pageProbes' in window);
  await page.evaluate(
    ([seed, count, samples]) => window.pageProbes!.loadBoard(seed, count, samples),
    [SEED, STROKES, SAMPLES],
  );
  return { page, cdp, close: () => context.close() };
}

type PenEvent = 'mousePressed' | 'mouseMoved' | 'mouseReleased';

/** Real pen input: the page sees pointer events of type pen with pressure and tilt. */
async function pen(cdp: CDPSession, type: PenEvent, point: PenPoint): Promise<void> {
  await cdp.send('Input.dispatchMouseEvent', {
    type,
    x: point.x,
    y: point.y,
    button: 'left',
    buttons: type === 'mouseReleased' ? 0 : 1,
    clickCount: type === 'mouseMoved' ? 0 : 1,
    pointerType: 'pen',
    force: type === 'mouseReleased' ? 0 : point.force,
    tiltX: point.tiltX,
    tiltY: point.tiltY,
  });
}

/** Writes all but the last point of a generated stroke: the pen is still down afterwards. */
async function writeStroke(page: Page, cdp: CDPSession, seed: number, samples: number): Promise<PenPoint> {
  const points = await page.evaluate(([seed, samples]) => window.pageProbes!.penStroke(seed, samples), [seed, samples]);
  await pen(cdp, 'mousePressed', points[0]);
  for (const point of points.slice(1, -1)) await pen(cdp, 'mouseMoved', point);
  return points[points.length - 1];
}

/**
 * Runs `work` under the V8 sampling profiler and prints the functions with
 * the most self time (only with QUILLEX_BENCH_PROFILE=1).
 */
async function profiled<T>(cdp: CDPSession, label: string, work: () => Promise<T>): Promise<T> {
  if (!PROFILE) return work();
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  const result = await work();
  const { profile } = await cdp.send('Profiler.stop');
  const self = new Map<string, number>();
  addSelfTime(self, profile);
  const busy = [...self].filter(([name]) => name !== '(idle)' && name !== '(program)');
  const total = busy.reduce((sum, [, ms]) => sum + ms, 0);
  console.log(`\nprofile: ${label} (${total.toFixed(0)} ms of script, top self time)`);
  for (const [name, ms] of busy.sort((a, b) => b[1] - a[1]).slice(0, 14)) {
    console.log(`  ${ms.toFixed(1).padStart(8)} ms  ${((100 * ms) / total).toFixed(1).padStart(5)}%  ${name}`);
  }
  return result;
}

async function measureLive(page: Page, cdp: CDPSession): Promise<void> {
  await page.evaluate(() => window.pageProbes!.watchLiveRenders());
  const perFrame: LiveRender[] = [];
  const perCall: LiveRender[] = [];
  for (let run = 0; run < LIVE_RUNS; run++) {
    const last = await writeStroke(page, cdp, SEED * 1000 + run, LIVE_SAMPLES + 1);
    const frames = await page.evaluate(() => window.pageProbes!.takeLiveRenders());
    perFrame.push(...frames.filter((frame) => frame.rawSamples >= LIVE_SAMPLES * 0.95));
    perCall.push(...(await profiled(cdp, 'live redraw at 2,000 samples', () =>
      page.evaluate(() => window.pageProbes!.timeLiveRender(30)))));
    await pen(cdp, 'mouseReleased', last);
    await page.evaluate((count) => window.pageProbes!.restoreBoard(count), STROKES);
  }
  const raw = perCall[0]?.rawSamples ?? 0;
  const points = perCall[0]?.points ?? 0;
  rows.push({
    operation: `live redraw per frame, pen at ${LIVE_SAMPLES * 0.95}–${LIVE_SAMPLES} samples`,
    values: perFrame.map((f) => f.ms),
    p95: true,
    target: 2,
  });
  rows.push({
    operation: `live redraw, one call at ${raw} samples (${points} points)`,
    values: perCall.map((f) => f.ms),
    p95: true,
    target: 2,
  });
}

async function measureCommit(page: Page, cdp: CDPSession): Promise<void> {
  await page.evaluate(() => window.pageProbes!.watchCommits());
  const timings: CommitTiming[] = [];
  await profiled(cdp, 'pen strokes written and committed', async () => {
    for (let run = 0; run < COMMIT_RUNS; run++) {
      const last = await writeStroke(page, cdp, SEED * 2000 + run, SAMPLES);
      await page.evaluate(() => window.pageProbes!.nextFrame());
      await pen(cdp, 'mouseReleased', last);
      timings.push(...(await page.evaluate(() => window.pageProbes!.takeCommits(1))));
    }
  });
  await page.evaluate((count) => window.pageProbes!.restoreBoard(count), STROKES);
  const handler = timings.map((t) => t.handlerMs);
  rows.push({ operation: 'commit: pointer-up handler', values: handler, p95: true, target: 16 });
  // Includes waiting for the next vsync (0–16.7 ms), which the release cannot avoid.
  rows.push({
    operation: 'commit: pointer-up to next frame rendered',
    values: timings.map((t) => t.framePaintedMs),
    p95: true,
    target: 16,
  });
  rows.push({
    operation: 'commit: of that, the frame (rAF to rendered)',
    values: timings.map((t) => t.frameRenderMs),
    p95: true,
  });
  const appended = timings.filter((t) => t.appended).length;
  notes.push(
    `commit: ${appended}/${timings.length} releases appended one path and kept the existing ${STROKES} (no rebuild)`,
  );
}

type MainThread = { task: number; script: number; styleAndLayout: number };

/** Main-thread time of the renderer (Chromium's Performance domain), in ms. */
async function mainThread(cdp: CDPSession): Promise<MainThread> {
  const { metrics } = await cdp.send('Performance.getMetrics');
  const value = (name: string) => (metrics.find((metric) => metric.name === name)?.value ?? 0) * 1000;
  return {
    task: value('TaskDuration'),
    script: value('ScriptDuration'),
    styleAndLayout: value('RecalcStyleDuration') + value('LayoutDuration'),
  };
}

/** Runs a frame measurement and adds the main thread's time spent meanwhile. */
async function framesWithMainThread(
  cdp: CDPSession,
  run: () => Promise<FrameRun>,
): Promise<FrameRun & { main: MainThread }> {
  const before = await mainThread(cdp);
  const frames = await run();
  const after = await mainThread(cdp);
  return {
    ...frames,
    main: {
      task: after.task - before.task,
      script: after.script - before.script,
      styleAndLayout: after.styleAndLayout - before.styleAndLayout,
    },
  };
}

function frameRows(label: string, runs: (FrameRun & { main: MainThread })[]): void {
  const intervals = runs.flatMap((run) => run.intervals);
  rows.push({
    operation: `${label}: frame interval`,
    values: intervals,
    p95: true,
    target: FRAME_TARGET,
    judgeP95: true,
  });
  const frames = intervals.length + runs.length;
  const sum = (pick: (run: FrameRun & { main: MainThread }) => number) =>
    runs.reduce((total, run) => total + pick(run), 0);
  const perFrame = (pick: (main: MainThread) => number) => (sum((run) => pick(run.main)) / frames).toFixed(1);
  notes.push(
    `${label}: ${frames} frames; main thread per frame ${perFrame((m) => m.task)} ms ` +
      `(script ${perFrame((m) => m.script)}, style and layout ${perFrame((m) => m.styleAndLayout)}); ` +
      `${sum((run) => run.pathCalls)} path computations, ${sum((run) => run.engineCalls)} engine calls, ` +
      `committed layer ${runs.every((run) => run.layerKept) ? 'kept (same path elements)' : 'REBUILT'}`,
  );
}

async function measureScrollAndZoom(page: Page, cdp: CDPSession): Promise<void> {
  await cdp.send('Performance.enable');
  const scrolls: (FrameRun & { main: MainThread })[] = [];
  const zooms: (FrameRun & { main: MainThread })[] = [];
  await profiled(cdp, 'scrolling', async () => {
    for (let run = 0; run < FRAME_RUNS; run++) {
      scrolls.push(await framesWithMainThread(cdp, () => page.evaluate(() => window.pageProbes!.measureScroll(1000))));
    }
  });
  await profiled(cdp, 'zooming', async () => {
    for (let run = 0; run < FRAME_RUNS; run++) {
      zooms.push(await framesWithMainThread(cdp, () => page.evaluate(() => window.pageProbes!.measureZoom(800, 400))));
    }
  });
  frameRows('scroll across the page', scrolls);
  frameRows('zoom steps 100→180→60→100%', zooms);
}

async function measureOpening(browser: Browser, url: string, probes: string | null): Promise<void> {
  const fresh: OpeningTiming[] = [];
  const cached: OpeningTiming[] = [];
  for (let run = 0; run < OPEN_RUNS; run++) {
    const { page, cdp, close } = await openBoardPage(browser, url, probes);
    fresh.push(await profiled(cdp, 'opening, path text computed', () =>
      page.evaluate(() => window.pageProbes!.openBoard(false))));
    for (let again = 0; again < 3; again++) cached.push(await page.evaluate(() => window.pageProbes!.openBoard(true)));
    await close();
  }
  rows.push({ operation: 'open: renderCommitted(), path text computed', values: fresh.map((t) => t.renderMs) });
  rows.push({ operation: 'open: to first paint, path text computed', values: fresh.map((t) => t.paintedMs) });
  rows.push({ operation: 'open: renderCommitted(), path text cached', values: cached.map((t) => t.renderMs) });
  rows.push({ operation: 'open: to first paint, path text cached', values: cached.map((t) => t.paintedMs) });
  notes.push(
    `open: path computations per opening ${fresh[0]?.pathCalls ?? 0} uncached, ${cached[0]?.pathCalls ?? 0} cached`,
  );
}

function printTable(source: string, load: number[]): void {
  const cells = rows.map((row) => {
    const median = quantile(row.values, 0.5);
    const p95 = quantile(row.values, 0.95);
    const judged = row.judgeP95 ? p95 : median;
    const target = row.target === undefined ? '—' : row.judgeP95 ? `p95 < ${row.target}` : `< ${row.target}`;
    const within = row.target === undefined ? '—' : judged < row.target ? 'yes' : 'no';
    const spread = row.p95 ? p95.toFixed(2) : '—';
    return [row.operation, median.toFixed(2), spread, target, within, String(row.values.length)];
  });
  const head = ['operation (ms)', 'median', 'p95', 'target', 'within target', 'runs'];
  const widths = head.map((h, i) => Math.max(h.length, ...cells.map((row) => row[i].length)));
  const line = (row: string[]) =>
    row.map((cell, i) => (i === 0 ? cell.padEnd(widths[i]) : cell.padStart(widths[i]))).join('  ');
  console.log(`\nPage benchmark: ${STROKES} pen strokes × ${SAMPLES} samples, 1440×900, ${source}`);
  // Other work on the machine shows up in every figure; the load says how much there was.
  console.log(`load average (1 min) at start and end: ${load.map((l) => l.toFixed(1)).join(', ')}`);
  console.log(line(head));
  console.log(widths.map((w) => '-'.repeat(w)).join('  '));
  for (const row of cells) console.log(line(row));
  for (const note of notes) console.log(`  · ${note}`);
}

async function main(): Promise<void> {
  const load = [loadavg()[0]];
  const probes = PROFILE ? null : await bundleProbes('page-probes.ts', 'pageProbes');
  const browser = await launchChromium();
  const server = PROFILE ? await serveSources() : await serveBuiltPage();
  try {
    const { page, cdp, close } = await openBoardPage(browser, server.url, probes);
    const shown = await page.evaluate(() => window.pageProbes!.showBoard());
    if (shown !== STROKES) throw new Error(`the committed layer shows ${shown} paths, not ${STROKES}`);
    await measureLive(page, cdp);
    await measureCommit(page, cdp);
    await measureScrollAndZoom(page, cdp);
    await close();
    await measureOpening(browser, server.url, probes);
    load.push(loadavg()[0]);
    const source = PROFILE ? 'page sources (Vite dev server), profiling' : 'built page (ui/dist)';
    printTable(`${source}, Chromium ${browser.version()}`, load);
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
