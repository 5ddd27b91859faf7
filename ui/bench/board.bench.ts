// What a user of a lesson-size board waits for, where users run it: the real
// desktop host under Xvfb (driven through its DevTools port), and the same
// built page in headless Chromium as an extra. Each figure is also taken on
// an empty board in the same run and printed as a ratio to it, because Xvfb
// caps the host's frame rate. Prints figures; nothing passes or fails on them.
//
// Run from the repository root: make bench-board (builds the host first).
// QUILLEX_BENCH_SIZES=0,2000 chooses the boards; QUILLEX_BENCH_TARGETS=host
// or =chromium one target.
import { bundleProbes, quantile } from './bench-kit';
import { forEachPlace, withTarget, type BoardTarget } from './board-targets';
import type { ShapeFigures, StartUp, Timing } from './board-probes';
import type { FrameRun } from './page-probes';

const SEED = 7;
const SAMPLES = 120;
const SIZES = (process.env.QUILLEX_BENCH_SIZES ?? '0,2000,5000').split(',').map(Number);
const TARGETS = (process.env.QUILLEX_BENCH_TARGETS ?? 'host,chromium').split(',');
const RUNS = 5;
const START_RUNS = 3;
const FRAME_RUNS = 3;

/** figures[measure][size] = values. */
type Figures = Map<string, Map<number, number[]>>;

function record(figures: Figures, measure: string, size: number, values: number[]): void {
  if (!figures.has(measure)) figures.set(measure, new Map());
  const bySize = figures.get(measure)!;
  bySize.set(size, [...(bySize.get(size) ?? []), ...values]);
}

const probe = <T>(target: BoardTarget, call: string) => target.evaluate<T>(`window.boardProbes.${call}`);

async function repeat(runs: number, run: (i: number) => Promise<Timing>): Promise<Timing[]> {
  const timings: Timing[] = [];
  for (let i = 0; i < runs; i++) timings.push(await run(i));
  return timings;
}

function keep(figures: Figures, measure: string, size: number, timings: Timing[], until = 'painted'): void {
  record(figures, `${measure}: until ${until} (ms)`, size, timings.map((t) => t.ms));
  record(figures, `${measure}: longest task (ms)`, size, timings.map((t) => t.longestTask));
}

function keepFrames(figures: Figures, measure: string, size: number, runs: FrameRun[]): void {
  const intervals = runs.flatMap((run) => run.intervals);
  record(figures, `${measure}: frame interval median (ms)`, size, [quantile(intervals, 0.5)]);
  record(figures, `${measure}: frame interval p95 (ms)`, size, [quantile(intervals, 0.95)]);
}

/** Every measurement on one board of `size` strokes, in the order a lesson would meet them. */
async function measureBoard(target: BoardTarget, size: number, figures: Figures): Promise<void> {
  const shown = await probe<number>(target, `loadBoard(${SEED}, ${size}, ${SAMPLES})`);
  console.log(`  board of ${shown} strokes in memory`);
  // The board was never stored: this save writes all of it.
  keep(figures, 'first save of the whole board', size, [await probe<Timing>(target, 'timeSave()')], 'committed');
  const afterStroke = await repeat(RUNS, (i) => probe(target, `timeSaveAfterStroke(${i + 1})`));
  keep(figures, 'save after one new stroke', size, afterStroke, 'committed');
  keep(figures, 'undo', size, await repeat(RUNS, () => probe(target, 'timeUndo()')));
  keep(figures, 'redo', size, await repeat(RUNS, () => probe(target, 'timeRedo()')));
  const sweeps: Timing[] = [];
  for (let i = 0; i < RUNS; i++) {
    sweeps.push(await probe<Timing>(target, `timeEraserSweep(${(i - 2) * 40})`));
    await probe(target, 'timeUndo()');
  }
  keep(figures, 'eraser sweep (slowest frame)', size, sweeps);
  await target.evaluate(`window.quillexApp.selectTool('pen')`);
  const clears: Timing[] = [];
  for (let i = 0; i < 3; i++) {
    clears.push(await probe<Timing>(target, 'timeClear()'));
    await probe(target, 'timeUndo()');
  }
  keep(figures, 'clear page', size, clears);
  await probe(target, 'timeSave()');
  // Under Xvfb the host draws about 15 frames a second: three runs give enough intervals to compare.
  const scrolls: FrameRun[] = [];
  const zooms: FrameRun[] = [];
  for (let i = 0; i < FRAME_RUNS; i++) {
    scrolls.push(await probe<FrameRun>(target, 'measureScroll(3000)'));
    zooms.push(await probe<FrameRun>(target, 'measureZoom(2000, 300)'));
  }
  keepFrames(figures, 'scroll', size, scrolls);
  keepFrames(figures, 'zoom steps', size, zooms);

  // Start-up with this board, as generated, stored as the current one.
  await probe(target, `trimTo(${size})`);
  const starts: StartUp[] = [];
  for (let i = 0; i < START_RUNS; i++) {
    await target.reload();
    starts.push(await probe<StartUp>(target, 'startUp()'));
  }
  record(figures, 'start-up: visible part painted (ms after the page started)', size, starts.map((s) => s.visibleMs));
  record(figures, 'start-up: interactive and painted (ms after the page started)', size, starts.map((s) => s.interactiveMs));
  record(figures, 'start-up: longest task (ms)', size, starts.map((s) => s.longestTask));
  console.log(`  after reload the board holds ${starts[0].strokes} strokes`);

  // The documents dialog: the list, "新建" and opening this board again from the blank one.
  const lists: Timing[] = [];
  const opens: Timing[] = [];
  const news: Timing[] = [];
  for (let i = 0; i < 3; i++) {
    lists.push(await probe<Timing>(target, 'timeDocumentsList()'));
    news.push(await probe<Timing>(target, 'timeNewDocument()'));
    await probe(target, 'timeDocumentsList()');
    opens.push(await probe<Timing>(target, 'timeOpenDocument()'));
    await probe(target, 'closeDocuments()');
  }
  keep(figures, 'documents list', size, lists);
  keep(figures, '"新建"', size, news);
  keep(figures, 'opening the document', size, opens);
  console.log(`  after opening it again the board holds ${await probe<number>(target, 'strokeCount()')} strokes`);

  // 50 shapes on the page: moving, turning and scaling one, the overlay and the hit test.
  const shapes = await probe<ShapeFigures>(target, 'timeShapeGestures()');
  record(figures, 'shape drag: script per move (ms)', size, shapes.move);
  record(figures, 'shape rotate: script per move (ms)', size, shapes.rotate);
  record(figures, 'shape resize: script per move (ms)', size, shapes.resize);
  record(figures, 'selection overlay repaint (ms)', size, shapes.overlay);
  record(figures, 'shape hit test, 50 shapes (ms)', size, [shapes.hitTest]);
  if (!shapes.strokeLayerKept) console.log('  the stroke layer was rebuilt during a shape gesture');
}

function print(title: string, figures: Figures): void {
  const sizes = SIZES.filter((size) => [...figures.values()].some((bySize) => bySize.has(size)));
  console.log(`\n${title}: medians (p95 where more than three runs), and the ratio to the empty board`);
  const header = ['measure', ...sizes.map((size) => (size ? `${size} strokes` : 'empty board'))];
  const rows = [...figures].map(([measure, bySize]) => {
    const empty = bySize.get(0);
    const base = empty ? quantile(empty, 0.5) : NaN;
    return [
      measure,
      ...sizes.map((size) => {
        const values = bySize.get(size);
        if (!values) return '–';
        const med = quantile(values, 0.5);
        let cell = med.toFixed(1);
        if (values.length > 3) cell += ` (p95 ${quantile(values, 0.95).toFixed(1)})`;
        if (size && base > 0) cell += ` ×${(med / base).toFixed(2)}`;
        return cell;
      }),
    ];
  });
  const widths = header.map((_, i) => Math.max(...[header, ...rows].map((row) => row[i].length)));
  for (const row of [header, ...rows]) console.log(row.map((cell, i) => cell.padEnd(widths[i])).join('  '));
}

async function main(): Promise<void> {
  // Init scripts may run wrapped in a function: the probes are put on the window explicitly.
  const probes = `${await bundleProbes('board-probes.ts', 'boardProbes')};window.boardProbes = boardProbes;`;
  await forEachPlace(TARGETS, probes, 'boardProbes', async (place) => {
    const figures: Figures = new Map();
    for (const size of SIZES) {
      console.log(`${place.title}, ${size} strokes`);
      await withTarget(place, (target) => measureBoard(target, size, figures));
    }
    print(place.title, figures);
  });
}

await main();
