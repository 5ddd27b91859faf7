// The page side of the store benchmark. store.bench.ts loads this module into
// the board served from its sources, next to the app: it generates the page of
// strokes, wraps app methods to time them and watches the page's thread while
// a save runs, so the figures are what performance.now() sees inside the page.
import type { QuillexApp } from '../src/app/quillex-app';
import type { StrokeRecord } from '../src/model/records';
import type { RawSample } from '../src/ink/engine';
import { initInkEngine } from '../src/ink/engine';
import { generatePage } from './stroke-generator';

declare global {
  interface Window {
    storeProbes?: typeof import('./store-probes');
  }
}

export interface SaveWatch {
  /** From the start of watching to the save indicator reading "saved". */
  savedMs: number;
  /** Long-task entries (the browser reports only tasks of 50 ms and more). */
  longTasks: number[];
  /** Largest gap between two animation frames while watching. */
  maxFrameGapMs: number;
}

export interface EraserFlush {
  ms: number;
  removed: number;
}

/** Text of #saveState once a save has reached the database or the fallback copy. */
const SAVED_TEXT = '已保存到本机';
// Room kept below the lowest stroke, as a page keeps free space to write in.
const PAGE_MARGIN = 240;

function app(): QuillexApp {
  const found = window.quillexApp;
  if (!found) throw new Error('the board has not started');
  return found;
}

/** Resolves once the next frame's rendering work on the page's thread is done. */
export function framePainted(): Promise<number> {
  return new Promise((done) => requestAnimationFrame(() => setTimeout(() => done(performance.now()), 0)));
}

let board: StrokeRecord[] = [];
/** The middle of the written area, in page units. */
let middleY = 0;

/**
 * Generates the page of strokes, makes the page tall enough and draws it;
 * answers the paths shown. Bundled for the built page, this module has its
 * own copy of the engine, which loads the same engine.wasm.
 */
export async function loadBoard(seed: number, count: number, samples: number): Promise<number> {
  await initInkEngine();
  // The generator writes every field of a committed stroke record.
  board = generatePage(seed, count, samples) as StrokeRecord[];
  let lowest = -Infinity;
  let highest = Infinity;
  for (const stroke of board) for (const p of stroke.points) {
    lowest = Math.max(lowest, p.y);
    highest = Math.min(highest, p.y);
  }
  middleY = (highest + lowest) / 2;
  const a = app();
  a.page.height = lowest + PAGE_MARGIN;
  a.els.canvasScroll.scrollTop = 0;
  restoreBoard();
  return a.els.committedStrokeLayer.childElementCount;
}

/**
 * Puts the generated strokes back on the page, the same records as before
 * (their path text and store keys stay known), or deep copies that the page
 * and the store have never seen.
 */
export function restoreBoard(fresh = false): void {
  const a = app();
  a.page.strokes = fresh ? structuredClone(board) : board.slice();
  a.resizeCanvas();
}

// ---- pen-down -------------------------------------------------------------------

let penDowns: { handlerMs: number; historyMs: number }[] = [];

/** Times every pen pointer-down the page handles, and the history snapshot inside it. */
export function watchPenDowns(): void {
  const a = app();
  const down = a.input.down.bind(a.input);
  const history = a.history;
  const push = history.pushHistory.bind(history);
  let historyMs = 0;
  history.pushHistory = (state) => {
    const start = performance.now();
    const pushed = push(state);
    historyMs = performance.now() - start;
    return pushed;
  };
  a.input.down = (event: PointerEvent) => {
    if (event.pointerType !== 'pen') return down(event);
    historyMs = 0;
    const start = performance.now();
    down(event);
    penDowns.push({ handlerMs: performance.now() - start, historyMs });
  };
}

export function takePenDowns(): { handlerMs: number; historyMs: number }[] {
  const taken = penDowns;
  penDowns = [];
  return taken;
}

// ---- saves ----------------------------------------------------------------------

let stopWatch: (() => Promise<SaveWatch>) | null = null;

/**
 * Starts watching the page's thread: long-task entries and the gaps between
 * animation frames, until the save indicator next reads "saved" after having
 * left that text (finishSaveWatch).
 */
export function startSaveWatch(): void {
  const indicator = document.getElementById('saveState');
  if (!indicator) throw new Error('the page has no save indicator');
  const start = performance.now();
  const longTasks: number[] = [];
  const observer = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (entry.startTime >= start) longTasks.push(entry.duration);
  });
  observer.observe({ type: 'longtask', buffered: false });
  let maxFrameGapMs = 0;
  let last = -1;
  let watching = true;
  const frame = (time: number) => {
    if (!watching) return;
    if (last >= 0) maxFrameGapMs = Math.max(maxFrameGapMs, time - last);
    last = time;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  // The save left "saved" (a commit or scheduleSave shows "saving…") and came back to it.
  let left = indicator.textContent !== SAVED_TEXT;
  let savedAt = 0;
  const saved = new Promise<void>((done) => {
    const mutations = new MutationObserver(() => {
      if (indicator.textContent !== SAVED_TEXT) left = true;
      else if (left) {
        savedAt = performance.now();
        mutations.disconnect();
        done();
      }
    });
    mutations.observe(indicator, { childList: true, characterData: true, subtree: true });
  });
  stopWatch = async () => {
    await saved;
    // One more painted frame: the work a save leaves behind counts too.
    await framePainted();
    watching = false;
    for (const entry of observer.takeRecords()) if (entry.startTime >= start) longTasks.push(entry.duration);
    observer.disconnect();
    return { savedMs: savedAt - start, longTasks, maxFrameGapMs };
  };
}

export function finishSaveWatch(): Promise<SaveWatch> {
  const stop = stopWatch;
  stopWatch = null;
  if (!stop) throw new Error('no save is being watched');
  return stop();
}

/** Asks for an autosave as any edit does. */
export function scheduleSave(): void {
  app().scheduleSave();
}

// ---- undo and redo ----------------------------------------------------------------

/** Times undo or redo, and until the frame that shows the result has been rendered. */
export async function timeHistoryStep(step: 'undo' | 'redo'): Promise<{ ms: number; paintedMs: number; paths: number }> {
  const a = app();
  await framePainted();
  const start = performance.now();
  if (step === 'undo') a.undo();
  else a.redo();
  const ms = performance.now() - start;
  const painted = await framePainted();
  return { ms, paintedMs: painted - start, paths: a.els.committedStrokeLayer.childElementCount };
}

// ---- the eraser -------------------------------------------------------------------

/**
 * One frame's batch of a fast sweep: `count` samples from left to right across
 * the middle of the written area, so a row of handwriting lies under them.
 */
function eraserSweep(count: number, offsetY: number): RawSample[] {
  const width = app().logicalWidth;
  return Array.from({ length: count }, (_, i) => ({
    x: width * (0.1 + (0.8 * i) / (count - 1)),
    y: middleY + offsetY + Math.sin(i / 3) * 6,
    pressure: 0.5,
    tiltX: 0,
    tiltY: 0,
    pointerType: 'pen',
    time: 1000 + i * (1000 / 240),
  }));
}

/** Chooses the eraser (or the pen again) as a click on the rail does. */
export function selectTool(name: 'pen' | 'eraser'): number {
  app().selectTool(name);
  return app().size;
}

/**
 * Queues one frame of eraser samples, `offsetY` page units below the middle,
 * and times their flush; the strokes are put back by the caller.
 */
export function timeEraserFlush(samples: number, offsetY = 0): EraserFlush {
  const a = app();
  const before = a.page.strokes.length;
  const [first, ...rest] = eraserSweep(samples, offsetY);
  a.eraser.down(first);
  a.eraser.move(rest);
  // The release flushes the queued batch at once, as at the end of a sweep.
  const start = performance.now();
  a.eraser.up(null);
  const ms = performance.now() - start;
  return { ms, removed: before - a.page.strokes.length };
}
