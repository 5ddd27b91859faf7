// The page side of the page benchmark. page.bench.ts bundles this module and
// loads it into the built page next to the app: it generates the board with
// its own copy of the ink engine (records are plain data, so the app draws
// them like any stored board), wraps app methods to time them, and runs the
// scroll, zoom and opening measurements inside the page, where
// performance.now() sees what the user waits for.
import { initInkEngine } from '../src/ink/engine';
import type { QuillexApp } from '../src/app/quillex-app';
import type { StrokeRecord } from '../src/model/records';
import { generatePage, generateRawSamples } from './stroke-generator';

/** One pen position in CSS pixels of the viewport, with what a pen reports. */
export interface PenPoint {
  x: number;
  y: number;
  force: number;
  tiltX: number;
  tiltY: number;
}

export interface LiveRender {
  rawSamples: number;
  points: number;
  ms: number;
}

export interface CommitTiming {
  handlerMs: number;
  framePaintedMs: number;
  frameRenderMs: number;
  appended: boolean;
}

export interface FrameRun {
  intervals: number[];
  pathCalls: number;
  engineCalls: number;
  layerKept: boolean;
}

export interface OpeningTiming {
  renderMs: number;
  paintedMs: number;
  pathCalls: number;
}

declare global {
  interface Window {
    /** Calls into engine.wasm by export name (counted by page.bench.ts's init script). */
    engineCalls?: Record<string, number>;
    pageProbes?: typeof import('./page-probes');
  }
}

// Margin kept below the lowest stroke, as the page keeps free space to write in.
const PAGE_MARGIN = 240;

function app(): QuillexApp {
  const found = window.quillexApp;
  if (!found) throw new Error('the board has not started');
  return found;
}

export function nextFrame(): Promise<number> {
  return new Promise((done) => requestAnimationFrame(done));
}

/** Resolves once the next frame's rendering work on the main thread is done. */
export function framePainted(): Promise<number> {
  return new Promise((done) => requestAnimationFrame(() => setTimeout(() => done(performance.now()), 0)));
}

function engineCalls(name?: string): number {
  const counts = window.engineCalls ?? {};
  return name ? counts[name] ?? 0 : Object.values(counts).reduce((sum, n) => sum + n, 0);
}

let board: StrokeRecord[] = [];

/**
 * Generates the board and makes the page tall enough for it; the strokes go
 * on screen with showBoard or openBoard.
 */
export async function loadBoard(seed: number, count: number, samples: number): Promise<void> {
  await initInkEngine();
  // The start-up read of the (empty) local store finishes first.
  await new Promise((done) => setTimeout(done, 300));
  // The generator writes every field of a page's stroke record (id and colour included).
  board = generatePage(seed, count, samples) as StrokeRecord[];
  let lowest = 0;
  for (const stroke of board) for (const p of stroke.points ?? []) lowest = Math.max(lowest, p.y);
  const a = app();
  a.page.height = lowest + PAGE_MARGIN;
  a.resizeCanvas();
  a.els.canvasScroll.scrollTop = 0;
}

/**
 * Puts the generated strokes on the page, draws them and saves the board
 * once, so later saves (after each commit) carry only the new stroke, as in a
 * session where the board was opened from the local store.
 */
export async function showBoard(): Promise<number> {
  const a = app();
  a.page.strokes = board.slice();
  a.renderCommitted();
  await a.saveNow();
  await framePainted();
  return a.els.committedStrokeLayer.childElementCount;
}

/** Drops strokes written after the board was shown, so each measurement starts from the same page. */
export function restoreBoard(count: number): void {
  const a = app();
  if (a.page.strokes.length === count) return;
  a.page.strokes.length = count;
  a.renderCommitted();
}

// Folds a coordinate back into [low, high] like a pen bouncing off the edges,
// so a long generated stroke stays on the visible writing surface.
function fold(value: number, low: number, high: number): number {
  const span = high - low;
  const m = (((value - low) % (2 * span)) + 2 * span) % (2 * span);
  return low + (m <= span ? m : 2 * span - m);
}

/** A generated pen stroke in viewport pixels, kept inside the visible page. */
export function penStroke(seed: number, samples: number): PenPoint[] {
  const a = app();
  const view = a.getVisibleCanvasRect();
  const canvas = a.els.liveCanvas.getBoundingClientRect();
  const inset = Math.min(view.width, view.height) * 0.1;
  const raws = generateRawSamples({ seed, samples, x: view.x + view.width / 3, y: view.y + view.height / 3 });
  return raws.map((raw) => {
    const x = fold(raw.x, view.x + inset, view.x + view.width - inset);
    const y = fold(raw.y, view.y + inset, view.y + view.height - inset);
    return {
      x: canvas.left + ((x - a.liveCanvasViewport.x) * canvas.width) / a.liveCanvasViewport.width,
      y: canvas.top + ((y - a.liveCanvasViewport.y) * canvas.height) / a.liveCanvasViewport.height,
      force: raw.pressure ?? 0.5,
      tiltX: raw.tiltX ?? 0,
      tiltY: raw.tiltY ?? 0,
    };
  });
}

let liveRenders: LiveRender[] = [];

/** Times every redraw of the stroke in progress (the animation frame's ink work). */
export function watchLiveRenders(): void {
  const a = app();
  const live = a.liveStroke;
  const render = live.draw.bind(live);
  live.draw = () => {
    const stroke = a.currentStroke;
    const start = performance.now();
    render();
    const ms = performance.now() - start;
    if (stroke) liveRenders.push({ rawSamples: stroke.rawPoints?.length ?? 0, points: stroke.points?.length ?? 0, ms });
  };
}

export function takeLiveRenders(): LiveRender[] {
  const taken = liveRenders;
  liveRenders = [];
  return taken;
}

/** Redraws the stroke in progress `times` times, one call per frame as the app does. */
export async function timeLiveRender(times: number): Promise<LiveRender[]> {
  await nextFrame();
  takeLiveRenders();
  for (let i = 0; i < times; i++) {
    app().liveStroke.draw();
    await nextFrame();
  }
  return takeLiveRenders();
}

let commits: CommitTiming[] = [];

/**
 * Times the pen's release: the handler itself, and until the frame that shows
 * the committed stroke has been rendered.
 */
export function watchCommits(): void {
  const a = app();
  const release = a.input.up.bind(a.input);
  a.input.up = (event: PointerEvent) => {
    // lostpointercapture follows every pointerup; only the release that ends a stroke is timed.
    if (event.type !== 'pointerup' || !a.currentStroke) return release(event);
    const layer = a.els.committedStrokeLayer;
    const first = layer.firstElementChild;
    const count = layer.childElementCount;
    const start = performance.now();
    release(event);
    const handlerMs = performance.now() - start;
    const appended = layer.childElementCount === count + 1 && layer.firstElementChild === first;
    requestAnimationFrame(() => {
      const frame = performance.now();
      setTimeout(() => {
        const end = performance.now();
        commits.push({ handlerMs, framePaintedMs: end - start, frameRenderMs: end - frame, appended });
      }, 0);
    });
  };
}

export async function takeCommits(count: number): Promise<CommitTiming[]> {
  while (commits.length < count) await nextFrame();
  const taken = commits;
  commits = [];
  return taken;
}

/**
 * Calls `step` once per animation frame for `durationMs` and records the
 * frame intervals, and whether anything of the committed ink was recomputed
 * or replaced meanwhile.
 */
async function recordFrames(durationMs: number, step: (elapsed: number) => void): Promise<FrameRun> {
  const layer = app().els.committedStrokeLayer;
  const before = Array.from(layer.children);
  const pathCalls = engineCalls('qx_stroke_path');
  const calls = engineCalls();
  const stamps: number[] = [];
  await nextFrame();
  await new Promise<void>((done) => {
    const frame = (time: number) => {
      stamps.push(time);
      if (time - stamps[0] >= durationMs) return done();
      step(time - stamps[0]);
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  await framePainted();
  const after = Array.from(layer.children);
  return {
    intervals: stamps.slice(1).map((time, i) => time - stamps[i]),
    pathCalls: engineCalls('qx_stroke_path') - pathCalls,
    engineCalls: engineCalls() - calls,
    layerKept: after.length === before.length && after.every((child, i) => child === before[i]),
  };
}

/** Scrolls from the top of the page to its end and back in `durationMs`. */
export async function measureScroll(durationMs: number): Promise<FrameRun> {
  const scroll = app().els.canvasScroll;
  scroll.scrollTop = 0;
  await framePainted();
  const range = scroll.scrollHeight - scroll.clientHeight;
  return recordFrames(durationMs, (elapsed) => {
    const phase = (elapsed / durationMs) * 2;
    scroll.scrollTop = range * (phase <= 1 ? phase : 2 - phase);
  });
}

/**
 * Steps the zoom from 100% to the largest, down to the smallest and back,
 * one step per frame as a wheel does, then keeps recording while the zoom
 * settles (the live layer is re-fitted then).
 */
export async function measureZoom(durationMs: number, settleMs: number): Promise<FrameRun> {
  const a = app();
  a.setZoom(1);
  await new Promise((done) => setTimeout(done, settleMs));
  const levels: number[] = [];
  for (let z = 1; z < 1.8; z += 0.05) levels.push(z);
  for (let z = 1.8; z > 0.6; z -= 0.05) levels.push(z);
  for (let z = 0.6; z <= 1; z += 0.05) levels.push(z);
  levels.push(1);
  return recordFrames(durationMs + settleMs, (elapsed) => {
    const i = Math.floor((elapsed / durationMs) * levels.length);
    if (i < levels.length) a.setZoom(levels[i]);
  });
}

/**
 * Puts the board on a page that shows nothing yet and times the redraw and
 * the first frame painted after it. Uncached: the records have never been
 * drawn, so every path text is computed. Cached: the layer is rebuilt from the
 * same records, as when the page is shown again.
 */
export async function openBoard(cached: boolean): Promise<OpeningTiming> {
  const a = app();
  if (cached) {
    if (a.page.strokes.length !== board.length) throw new Error('show the board before reopening it');
    // The layer no longer matches any page: the next redraw rebuilds it.
    a.vectorLayer.invalidate();
  } else {
    if (a.vectorLayer.shownCount) throw new Error('the uncached opening needs a fresh app');
    a.page.strokes = board.slice();
  }
  await framePainted();
  const pathCalls = engineCalls('qx_stroke_path');
  const start = performance.now();
  a.renderCommitted();
  const renderMs = performance.now() - start;
  const painted = await framePainted();
  return { renderMs, paintedMs: painted - start, pathCalls: engineCalls('qx_stroke_path') - pathCalls };
}
