// What writing and zooming cost as the board fills: a pen writes one stroke
// of 120 moves, one move per frame, and the wheel zooms 20 steps with Ctrl,
// on an empty board and on generated lesson boards, rounds interleaved. Each
// operation runs under a DevTools trace of the page's main thread (thread
// time, which a busy machine distorts less than wall clock), beside the frame
// intervals the page saw. Figures are printed with their ratio to the empty
// board of the same run, in the desktop host under Xvfb and in headless
// Chromium. Nothing passes or fails on them.
//
// Run from the repository root: make bench-write. QUILLEX_BENCH_SIZES=0,2000
// chooses the boards; QUILLEX_BENCH_TARGETS=host or =chromium one target.
import { bundleProbes, printProfile, quantile } from './bench-kit';
import { forEachPlace, withTarget, type BoardTarget } from './board-targets';
import type { StartUp } from './board-probes';
import type { PenPoint } from './page-probes';
import { traceMainThread, type ThreadFigures } from './trace-figures';

const SEED = 7;
const SAMPLES = 120;
const SIZES = (process.env.QUILLEX_BENCH_SIZES ?? '0,2000,5000').split(',').map(Number);
const TARGETS = (process.env.QUILLEX_BENCH_TARGETS ?? 'host,chromium').split(',');
const ROUNDS = Number(process.env.QUILLEX_BENCH_ROUNDS ?? 3);
const ZOOM_STEPS = 20;
// QUILLEX_BENCH_PROFILE=1 also prints where the page's script spends its time on the largest board.
const PROFILE = process.env.QUILLEX_BENCH_PROFILE === '1';

/** figures[measure][size] = values. */
type Figures = Map<string, Map<number, number[]>>;

function record(figures: Figures, measure: string, size: number, value: number): void {
  if (!figures.has(measure)) figures.set(measure, new Map());
  const bySize = figures.get(measure)!;
  bySize.set(size, [...(bySize.get(size) ?? []), value]);
}

function keepThread(figures: Figures, operation: string, size: number, thread: ThreadFigures, per = 1): void {
  record(figures, `${operation}: main-thread CPU (ms)`, size, thread.total / per);
  record(figures, `${operation}: script (ms)`, size, thread.script / per);
  record(figures, `${operation}: style + layout (ms)`, size, (thread.style + thread.layout) / per);
  record(figures, `${operation}: paint (ms)`, size, thread.paint / per);
  record(figures, `${operation}: layerize (ms)`, size, thread.layerize / per);
  record(figures, `${operation}: longest task (ms)`, size, thread.longestTask);
}

function keepFrames(figures: Figures, operation: string, size: number, intervals: number[]): void {
  record(figures, `${operation}: frame interval median (ms)`, size, quantile(intervals, 0.5));
  record(figures, `${operation}: frame interval p95 (ms)`, size, quantile(intervals, 0.95));
}

const probe = <T>(target: BoardTarget, call: string) => target.evaluate<T>(`window.writeProbes.${call}`);

function penEvent(point: PenPoint, type: string, pressed: boolean): object {
  return {
    type,
    x: point.x,
    y: point.y,
    pointerType: 'pen',
    force: pressed ? point.force : 0,
    tiltX: point.tiltX,
    tiltY: point.tiltY,
    button: 'left',
    buttons: pressed ? 1 : 0,
    clickCount: type === 'mouseMoved' ? 0 : 1,
  };
}

/** One pen stroke, one move per animation frame, as a pen on a 60 Hz screen sends it. */
async function writeStroke(target: BoardTarget, points: PenPoint[]): Promise<number[]> {
  const [first, ...moves] = points;
  await target.send('Input.dispatchMouseEvent', { ...penEvent(first, 'mouseMoved', false), button: 'none' });
  await probe(target, 'startFrames()');
  await target.send('Input.dispatchMouseEvent', penEvent(first, 'mousePressed', true));
  for (const point of moves) {
    await target.send('Input.dispatchMouseEvent', penEvent(point, 'mouseMoved', true));
    await probe(target, 'nextFrame()');
  }
  await target.send('Input.dispatchMouseEvent', penEvent(moves.at(-1) ?? first, 'mouseReleased', false));
  await probe(target, 'framePainted()');
  return probe<number[]>(target, 'stopFrames()');
}

/** Ctrl+wheel steps at the middle of the board, in then out, one per frame. */
async function zoomSteps(target: BoardTarget): Promise<number[]> {
  const { x, y } = await probe<{ x: number; y: number }>(target, 'boardMiddle()');
  await probe(target, 'startFrames()');
  for (let i = 0; i < ZOOM_STEPS; i++) {
    const deltaY = i < ZOOM_STEPS / 2 ? -100 : 100;
    await target.send('Input.dispatchMouseEvent', { type: 'mouseWheel', x, y, deltaX: 0, deltaY, modifiers: 2 });
    await probe(target, 'nextFrame()');
  }
  await probe(target, 'framePainted()');
  return probe<number[]>(target, 'stopFrames()');
}

async function measureRound(target: BoardTarget, size: number, round: number, figures: Figures): Promise<void> {
  await probe(target, `loadBoard(${SEED}, ${size}, ${SAMPLES})`);
  await target.evaluate(`window.quillexApp.selectTool('pen')`);
  await probe(target, 'settleBoard()');
  await target.send('HeapProfiler.collectGarbage');
  const heap = await target.send<{ usedSize: number }>('Runtime.getHeapUsage');
  record(figures, 'JS heap with the board (MB)', size, heap.usedSize / 2 ** 20);

  const points = await probe<PenPoint[]>(target, `penStroke(${SEED + round}, ${SAMPLES})`);
  const [writeFrames, writing] = await traceMainThread(target, () => writeStroke(target, points));
  keepThread(figures, 'writing a stroke', size, writing);
  keepFrames(figures, 'writing a stroke', size, writeFrames);

  const [zoomFrames, zooming] = await traceMainThread(target, () => zoomSteps(target));
  keepThread(figures, 'zoom step', size, zooming, ZOOM_STEPS);
  keepFrames(figures, 'zoom steps', size, zoomFrames);
}

/** Pen presses at the middle of the board every 30 ms until `done` answers true. */
async function keepPressing(target: BoardTarget, done: () => boolean): Promise<number> {
  let presses = 0;
  while (!done()) {
    const { x, y } = await probe<{ x: number; y: number }>(target, 'boardMiddle()').catch(() => ({ x: 400, y: 400 }));
    const point = { x, y, force: 0.5, tiltX: 0, tiltY: 0 };
    // The page may be between documents: a press it never saw is simply lost.
    await target.send('Input.dispatchMouseEvent', penEvent(point, 'mousePressed', true)).catch(() => undefined);
    await target.send('Input.dispatchMouseEvent', penEvent(point, 'mouseReleased', false)).catch(() => undefined);
    presses++;
    await new Promise((wait) => setTimeout(wait, 30));
  }
  return presses;
}

/**
 * Start-up with the largest board stored as the current one, with and
 * without a pen pressing all through the read (a teacher who starts writing
 * before the board is shown), rounds interleaved.
 */
async function measureStartUps(target: BoardTarget, figures: Figures): Promise<void> {
  const size = Math.max(...SIZES);
  await probe(target, `loadBoard(${SEED}, ${size}, ${SAMPLES})`);
  await probe(target, 'settleBoard()');
  for (let round = 0; round < ROUNDS; round++) {
    for (const pressing of [false, true]) {
      let ready = false;
      const presses = pressing ? keepPressing(target, () => ready) : Promise.resolve(0);
      await target.reload();
      const start = await probe<StartUp>(target, 'startUp()');
      ready = true;
      await presses;
      // Presses after the board was shown wrote dots: gone and saved, so the next start reads the same board.
      if (pressing) await probe(target, `trimTo(${size})`);
      const label = pressing ? 'start-up with a pen pressing every 30 ms' : 'start-up';
      record(figures, `${label}: interactive (ms after the page started)`, size, start.interactiveMs);
      record(figures, `${label}: visible part painted (ms)`, size, start.visibleMs);
      record(figures, `${label}: longest task (ms)`, size, start.longestTask);
    }
  }
}

async function profileLargest(target: BoardTarget): Promise<void> {
  const size = Math.max(...SIZES);
  await probe(target, `loadBoard(${SEED}, ${size}, ${SAMPLES})`);
  await probe(target, 'settleBoard()');
  let round = 0;
  let points: PenPoint[] = [];
  const send = (method: string, params?: object) => target.send(method, params);
  await printProfile(send, `writing a stroke on ${size} strokes`, {
    prepare: async () => (points = await probe<PenPoint[]>(target, `penStroke(${SEED + ++round}, ${SAMPLES})`)),
    run: () => writeStroke(target, points),
  }, 3);
  await printProfile(send, `${ZOOM_STEPS} zoom steps on ${size} strokes`, { run: () => zoomSteps(target) }, 3);
}
function print(title: string, figures: Figures): void {
  const sizes = SIZES.filter((size) => [...figures.values()].some((bySize) => bySize.has(size)));
  console.log(`\n${title}: medians of ${ROUNDS} rounds, and the ratio to the empty board`);
  const header = ['measure', ...sizes.map((size) => (size ? `${size} strokes` : 'empty board'))];
  const rows = [...figures].map(([measure, bySize]) => {
    const base = quantile(bySize.get(0) ?? [], 0.5);
    return [
      measure,
      ...sizes.map((size) => {
        const med = quantile(bySize.get(size) ?? [], 0.5);
        if (Number.isNaN(med)) return '–';
        return size && base > 0 ? `${med.toFixed(1)} ×${(med / base).toFixed(2)}` : med.toFixed(1);
      }),
    ];
  });
  const widths = header.map((_, i) => Math.max(...[header, ...rows].map((row) => row[i].length)));
  for (const row of [header, ...rows]) console.log(row.map((cell, i) => cell.padEnd(widths[i])).join('  '));
}

async function main(): Promise<void> {
  const probes = `${await bundleProbes('write-probes.ts', 'writeProbes')};window.writeProbes = writeProbes;`;
  await forEachPlace(TARGETS, probes, 'writeProbes', async (place) => {
    const figures: Figures = new Map();
    await withTarget(place, async (target) => {
      for (let round = 0; round < ROUNDS; round++) {
        for (const size of SIZES) {
          console.log(`${place.title}: round ${round + 1}, ${size} strokes`);
          await measureRound(target, size, round, figures);
        }
      }
      await measureStartUps(target, figures);
      if (PROFILE) await profileLargest(target);
    });
    print(place.title, figures);
  });
}

await main();
