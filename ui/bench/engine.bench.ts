// What the page pays per stroke through engine.wasm and its wrapper: the
// cases of engine/bench/engine_bench.cpp, on the same fixture strokes,
// measured through the calls the page itself makes (getStrokePathData,
// the eraser's hit test), so the wrapper's encoding, decoding and choice of
// engine are included because the page pays for them too. Prints median times next to the native medians (when `make bench`
// has written build/reports/engine-bench.json) and their ratio.
// Run from ui/ after writing the fixtures:
//   npx vite-node bench/write-bench-fixtures.ts && npx vite-node bench/engine.bench.ts
// Figures only: nothing here passes or fails on a timing.
import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import {
  getEraserPathBounds,
  getStrokePathData,
  initInkEngine,
  strokeIntersectsEraserPath,
  type StrokeRecord,
} from '../src/ink/engine';

const fromRoot = (path: string) => fileURLToPath(new URL(`../../${path}`, import.meta.url));
const FIXTURES = process.env.QUILLEX_FIXTURES || fromRoot('build/fixtures');
const NATIVE_REPORT = fromRoot('build/reports/engine-bench.json');
const LENGTHS = [100, 1000, 10000];
// As in the native bench: steps over samples 901..1000, the default eraser
// (radius 0.7 × 24) and a frame of 16 eraser samples.
const STEP_STROKE_LENGTH = 1000;
const STEP_FROM = 900;
const ERASER_RADIUS = 16.8;
const ERASER_SAMPLES = 16;

function readJson<T>(path: string): T {
  if (!existsSync(path)) {
    console.error(`cannot read ${path}: write the fixtures first (npx vite-node bench/write-bench-fixtures.ts)`);
    process.exit(2);
  }
  return JSON.parse(readFileSync(path, 'utf8')) as T;
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** Calls `run` for about `ms` milliseconds (and at least 10 times) to let the JIT settle. */
function warmUp(run: (i: number) => void, ms: number): void {
  const until = performance.now() + ms;
  for (let i = 0; i < 10 || performance.now() < until; i++) run(i);
}

/** Median milliseconds of one call of `run` over about `ms` milliseconds (at least 15 calls). */
function measure(run: (i: number) => void, ms: number): number {
  const times: number[] = [];
  const stopAt = performance.now() + ms;
  while (times.length < 15 || (times.length < 3000 && performance.now() < stopAt)) {
    const start = performance.now();
    run(times.length);
    times.push(performance.now() - start);
  }
  return median(times);
}

/**
 * Two records with the same content and their own sample arrays, used in
 * turn: the wrapper keeps the encoding of the stroke it saw last, which
 * drawing a page of different strokes never benefits from.
 */
function twins(stroke: StrokeRecord): StrokeRecord[] {
  return [stroke, { ...stroke, points: [...(stroke.points ?? [])], rawPoints: [...(stroke.rawPoints ?? [])] }];
}

// One sample of a stroke being written per call, the way the live path
// grows; answers the median of `rounds` rounds of STEP_FROM+1..1000 samples.
// Between rounds the record gets back a list of STEP_FROM samples (a new
// list, so the wrapper frees the old nib path and starts over); that rebuild
// is left out of the figures.
function nibSteps(stroke: StrokeRecord): (rounds: number) => number {
  const all = (stroke.points ?? []).slice(0, STEP_STROKE_LENGTH);
  const live: StrokeRecord = { ...stroke };
  return (rounds) => {
    const times: number[] = [];
    for (let round = 0; round < rounds; round++) {
      live.points = all.slice(0, STEP_FROM);
      getStrokePathData(live, false);
      for (let n = STEP_FROM; n < all.length; n++) {
        live.points.push(all[n]);
        const start = performance.now();
        getStrokePathData(live, false);
        times.push(performance.now() - start);
      }
    }
    return median(times);
  };
}

// A short horizontal sweep through the middle of the page (the box of all
// its points), as in the native bench.
function eraserSweep(page: StrokeRecord[]): { x: number; y: number }[] {
  let [minX, minY, maxX, maxY] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const stroke of page) {
    for (const p of stroke.points ?? []) {
      if (!Number.isFinite(p.x) || !Number.isFinite(p.y)) continue;
      [minX, minY, maxX, maxY] = [Math.min(minX, p.x), Math.min(minY, p.y), Math.max(maxX, p.x), Math.max(maxY, p.y)];
    }
  }
  const cx = (minX + maxX) / 2;
  const cy = (minY + maxY) / 2;
  return Array.from({ length: ERASER_SAMPLES }, (_, i) => ({ x: cx - 60 + 8 * i, y: cy }));
}

function eraseBatch(page: StrokeRecord[], samples: { x: number; y: number }[]): number {
  const bounds = getEraserPathBounds(samples);
  let hits = 0;
  for (const stroke of page) if (strokeIntersectsEraserPath(stroke, samples, ERASER_RADIUS, bounds)) hits++;
  return hits;
}

/** Native medians in ms by case name ("freehand_path/1000"), if a report exists. */
function nativeMedians(): Map<string, number> {
  const out = new Map<string, number>();
  if (!existsSync(NATIVE_REPORT)) return out;
  type Entry = { run_name: string; aggregate_name?: string; real_time: number; time_unit: string };
  const report = JSON.parse(readFileSync(NATIVE_REPORT, 'utf8')) as { benchmarks: Entry[] };
  const perMs: Record<string, number> = { ns: 1e6, us: 1e3, ms: 1, s: 1e-3 };
  for (const entry of report.benchmarks) {
    if (entry.aggregate_name !== 'median') continue;
    out.set(entry.run_name.split('/').slice(0, 2).join('/'), entry.real_time / perMs[entry.time_unit]);
  }
  return out;
}

function formatTime(ms: number | undefined): string {
  if (ms === undefined) return '—';
  return ms < 1 ? `${(ms * 1000).toFixed(ms < 0.01 ? 2 : 1)} µs` : `${ms.toFixed(2)} ms`;
}

await initInkEngine(readFileSync(fileURLToPath(new URL('../public/engine.wasm', import.meta.url))));
const { strokes } = readJson<{ strokes: Record<string, StrokeRecord> }>(`${FIXTURES}/strokes.json`);
const page = readJson<{ strokes: StrokeRecord[] }>(`${FIXTURES}/page.json`).strokes;

// Each case: a warm-up, then one median figure per call of `take`.
interface Case {
  name: string;
  warmUp(): void;
  take(): number;
}
const cases: Case[] = [];
const timed = (name: string, run: (i: number) => void) =>
  cases.push({ name, warmUp: () => warmUp(run, 200), take: () => measure(run, 250) });

for (const n of LENGTHS) {
  const round = twins(strokes[`round-${n}`]);
  // The marker draws with the native outline: the round stroke's samples
  // under the marker's style and brush.
  const marker = twins({ ...strokes[`round-${n}`], style: 'marker', brush: 'marker' });
  const fountain = twins(strokes[`fountain-${n}`]);
  timed(`freehand_path/${n}`, (i) => getStrokePathData(round[i & 1], true));
  timed(`native_outline_path/${n}`, (i) => getStrokePathData(marker[i & 1], true));
  // A committed fountain stroke is drawn whole, with its pointed tail, and
  // never from the cache of the stroke in progress.
  timed(`nib_path_full/${n}`, (i) => getStrokePathData(fountain[i & 1], true));
}
const steps = nibSteps(strokes[`fountain-${STEP_STROKE_LENGTH}`]);
cases.push({ name: `nib_path_step/${STEP_STROKE_LENGTH}`, warmUp: () => steps(5), take: () => steps(20) });
// The page caches every stroke's centre-line bounds; the warm-up fills that
// cache before timing.
const sweep = eraserSweep(page);
timed(`eraser_batch/${page.length}`, () => eraseBatch(page, sweep));

// Like the native bench's five repetitions, and taken in turn across the
// cases, so that a burst of other work on the machine spoils one
// repetition of a case rather than its figure.
const REPETITIONS = 5;
for (const c of cases) c.warmUp();
const figures = new Map<string, number[]>(cases.map((c) => [c.name, []]));
for (let r = 0; r < REPETITIONS; r++) {
  for (const c of cases) figures.get(c.name)!.push(c.take());
  process.stderr.write(`repetition ${r + 1} of ${REPETITIONS} done\n`);
}
const results: [string, number][] = cases.map((c) => [c.name, median(figures.get(c.name)!)]);
console.log(`eraser batch: the sweep hits ${eraseBatch(page, sweep)} of ${page.length} strokes`);

const native = nativeMedians();
const rows = results.map(([name, ms]) => {
  const base = native.get(name);
  return [name, formatTime(ms), formatTime(base), base ? `${(ms / base).toFixed(2)}×` : '—'];
});
const header = ['case', 'wasm median', 'native median', 'wasm/native'];
const widths = header.map((h, c) => Math.max(h.length, ...rows.map((r) => r[c].length)));
const line = (cells: string[]) => cells.map((cell, c) => (c === 0 ? cell.padEnd(widths[c]) : cell.padStart(widths[c]))).join('  ');
console.log(line(header));
console.log(widths.map((w) => '-'.repeat(w)).join('  '));
for (const row of rows) console.log(line(row));
if (native.size === 0) console.log(`(no native figures: ${NATIVE_REPORT} not found; run make bench)`);

// The budgets these cases were written for, next to the figures (read by
// people; nothing is enforced).
const wasm = new Map(results);
const both = (name: string) => `native ${formatTime(native.get(name))}, wasm ${formatTime(wasm.get(name))}`;
const ratio = (name: string) => {
  const base = native.get(name);
  return base ? `${((wasm.get(name) ?? NaN) / base).toFixed(2)}×` : '—';
};
console.log('\ntargets');
const target = (name: string, budget: string, figures: string) => console.log(`  ${name.padEnd(20)} ${budget.padEnd(48)} ${figures}`);
target('freehand_path/1000', 'native under 0.3 ms, wasm within 2× of native', `${both('freehand_path/1000')}, ${ratio('freehand_path/1000')}`);
target('nib_path_step/1000', 'one step under 5 µs', both('nib_path_step/1000'));
target(`eraser_batch/${page.length}`, 'one batch under 0.5 ms', both(`eraser_batch/${page.length}`));
