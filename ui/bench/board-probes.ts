// The page side of the board benchmark. board.bench.ts loads this module into
// the built board (in the desktop host and in headless Chromium) before the
// page's own scripts, so it also sees the start-up. Each probe answers what
// the user waits for, measured with performance.now() inside the page: the
// longest task on the page's thread (long-task entries, 50 ms and more) and
// the time until the frame that shows the result has been rendered.
import type { QuillexApp } from '../src/app/quillex-app';
import type { BoardState, StrokeRecord } from '../src/model/records';
import { initInkEngine, type RawSample } from '../src/ink/engine';
import { generatePage, generateStroke } from './stroke-generator';
import { hitTestShape } from '../src/tools/select/handles';

import { framePainted } from './page-probes';

export { framePainted, measureScroll, measureZoom } from './page-probes';

declare global {
  interface Window {
    boardProbes?: typeof import('./board-probes');
  }
}

/** What one operation cost the user. */
export interface Timing {
  /** From the start of the operation to the end of the frame that shows its result. */
  ms: number;
  /** Longest task on the page's thread meanwhile; 0 when none reached 50 ms. */
  longestTask: number;
}

export interface StartUp {
  /** From the page's start to the first frame that shows every stroke in view outlined (the ready board when it has none). */
  visibleMs: number;
  /** From the page's start to the frame after the board took ink. */
  interactiveMs: number;
  longestTask: number;
  strokes: number;
}

// Room kept below the lowest stroke, as a page keeps free space to write in.
const PAGE_MARGIN = 240;
const SAVED_TEXT = '已保存到本机';

function app(): QuillexApp {
  const found = window.quillexApp;
  if (!found) throw new Error('the board has not started');
  return found;
}


const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

// ---- long tasks -----------------------------------------------------------------------

const longTasks: { start: number; duration: number }[] = [];
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) longTasks.push({ start: entry.startTime, duration: entry.duration });
}).observe({ type: 'longtask', buffered: true });

/** The longest task that ended after `since`; long-task entries arrive a little late. */
async function longestTaskSince(since: number): Promise<number> {
  await sleep(60);
  let longest = 0;
  for (const task of longTasks) if (task.start + task.duration > since) longest = Math.max(longest, task.duration);
  return longest;
}

/** Times `action` until its result is painted (and until its promise settles, when it gives one). */
async function timed(action: () => unknown, settled: () => boolean | Promise<boolean> = () => true): Promise<Timing> {
  await framePainted();
  const start = performance.now();
  await action();
  while (!(await settled())) await sleep(5);
  const end = await framePainted();
  return { ms: end - start, longestTask: await longestTaskSince(start) };
}

// ---- start-up ---------------------------------------------------------------------------

const marks = { ready: 0, visible: 0 };
/** Set on every document before its own scripts: notes when the board took ink and was painted. */
function watchStartUp(): void {
  const check = () => {
    if (marks.ready || document.documentElement?.dataset.board !== 'ready') return;
    marks.ready = -1;
    observer.disconnect();
    void framePainted().then(async (time) => {
      marks.ready = time;
      marks.visible = await visiblePainted();
    });
  };
  const observer = new MutationObserver(check);
  // Runs before the page's markup is parsed: the whole document is watched.
  observer.observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-board'] });
}
watchStartUp();

/** How this document's start went; waits until the board is ready and painted. */
export async function startUp(): Promise<StartUp> {
  while (marks.ready <= 0) await sleep(10);
  const strokes = app().page.strokes.length;
  while (marks.visible <= 0) await sleep(10);
  return { visibleMs: marks.visible, interactiveMs: marks.ready, longestTask: await longestTaskSince(0), strokes };
}

/** Whether every stroke in view has its outline on screen (strokes and paths share their order). */
function viewOutlined(): boolean {
  const a = app();
  const view = a.getVisibleCanvasRect();
  const paths = a.els.committedStrokeLayer.children;
  return a.page.strokes.every((stroke, i) => {
    const inView = stroke.points.some((p) => p.y >= view.y && p.y <= view.y + view.height);
    return !inView || !!paths[i]?.getAttribute('d');
  });
}

/** The end of the first frame, from the board's readiness on, that shows every stroke in view outlined. */
async function visiblePainted(): Promise<number> {
  if (!app().page.strokes.length) return marks.ready;
  let frameEnd = marks.ready;
  while (!viewOutlined()) frameEnd = await framePainted();
  return frameEnd;
}

// ---- the board ---------------------------------------------------------------------------

let middleY = 0;

/**
 * Makes the generated lesson page the board in memory (a fifth of its strokes
 * written with the fountain pen) and draws it; answers the strokes shown.
 */
export async function loadBoard(seed: number, count: number, samples: number): Promise<number> {
  await initInkEngine();
  const strokes = generatePage(seed, count, samples, 5) as StrokeRecord[];
  let lowest = 0;
  let highest = Infinity;
  for (const stroke of strokes) for (const p of stroke.points) {
    lowest = Math.max(lowest, p.y);
    highest = Math.min(highest, p.y);
  }
  middleY = count ? (highest + lowest) / 2 : 300;
  const a = app();
  const board: BoardState = structuredClone(a.state);
  board.pages[board.activePage].strokes = strokes;
  if (count) board.pages[board.activePage].height = lowest + PAGE_MARGIN;
  a.applyBoardState(board);
  await framePainted();
  return a.page.strokes.length;
}

/** Whether every save asked for so far has been answered. */
function savesSettled(): boolean {
  const a = app();
  return a.savesInFlight === 0 && a.saveTimer === 0 && document.getElementById('saveState')?.textContent === SAVED_TEXT;
}

/** Saves the board in memory now and times it until the store has committed it (nothing to paint). */
export async function timeSave(): Promise<Timing> {
  await framePainted();
  const start = performance.now();
  await app().saveNow();
  const ms = performance.now() - start;
  return { ms, longestTask: await longestTaskSince(start) };
}

/**
 * Adds one pen stroke as a commit does and times the save that follows it
 * (without the autosave delay): what a save after each stroke costs.
 */
export async function timeSaveAfterStroke(seed: number): Promise<Timing> {
  const a = app();
  const stroke = generateStroke({ seed, samples: 120, x: 200 + (seed % 7) * 60, y: middleY, size: 4 });
  a.model.edit((edit) => edit.addStrokes([stroke as StrokeRecord]));
  return timeSave();
}

// ---- edits -------------------------------------------------------------------------------

export function timeUndo(): Promise<Timing> {
  return timed(() => app().undo());
}

export function timeRedo(): Promise<Timing> {
  return timed(() => app().redo());
}

export function timeClear(): Promise<Timing> {
  return timed(() => app().clearPage());
}

/**
 * One fast eraser sweep across a row of handwriting in the middle of the
 * page, as a pen sends it: a batch of samples per frame, then the release.
 * Answers the slowest frame from its batch to the painted removal.
 */
export async function timeEraserSweep(offsetY: number): Promise<Timing> {
  const a = app();
  const width = a.logicalWidth;
  const samples: RawSample[] = Array.from({ length: 48 }, (_, i) => ({
    x: width * (0.1 + (0.8 * i) / 47),
    y: middleY + offsetY + Math.sin(i / 3) * 6,
    pressure: 0.5,
    tiltX: 0,
    tiltY: 0,
    pointerType: 'pen',
    time: 1000 + i * (1000 / 240),
  }));
  a.selectTool('eraser');
  await framePainted();
  const start = performance.now();
  let slowest = 0;
  const [first, ...rest] = samples;
  a.eraser.down(first);
  for (let i = 0; i < rest.length; i += 8) {
    const batchStart = performance.now();
    a.eraser.move(rest.slice(i, i + 8));
    slowest = Math.max(slowest, (await framePainted()) - batchStart);
  }
  const releaseStart = performance.now();
  a.eraser.up(null);
  slowest = Math.max(slowest, (await framePainted()) - releaseStart);
  return { ms: slowest, longestTask: await longestTaskSince(start) };
}

/** Leaves the first `count` strokes of the page, as if the rest had never been written. */
export async function trimTo(count: number): Promise<void> {
  const a = app();
  const extra = a.page.strokes.slice(count);
  if (extra.length) a.model.edit((edit) => edit.removeStrokes(extra), { undoable: false });
  await a.saveNow();
}

// ---- documents ---------------------------------------------------------------------------

function click(id: string): void {
  const element = document.getElementById(id);
  if (!element) throw new Error(`no #${id}`);
  element.click();
}

/** Opens the documents dialog and times it until the list shows its documents. */
export function timeDocumentsList(): Promise<Timing> {
  return timed(
    () => click('documentsBtn'),
    () => document.querySelectorAll('#documentsList .document-row').length > 0,
  );
}

/** "新建" in the open documents dialog, until the blank board is shown and saved. */
export function timeNewDocument(): Promise<Timing> {
  const before = app().state.documentId;
  return timed(
    () => click('newDocumentBtn'),
    () => app().state.documentId !== before && !(document.getElementById('documentsDialog') as HTMLDialogElement).open,
  );
}

/** Opens the first document of the list that is not the current one, until it is shown. */
export function timeOpenDocument(): Promise<Timing> {
  const a = app();
  const before = a.state.documentId;
  const row = document.querySelector<HTMLButtonElement>('#documentsList .document-row:not(.active) .document-open');
  if (!row) throw new Error('the list holds no other document');
  return timed(
    () => row.click(),
    () => a.state.documentId !== before && a.session.ready,
  );
}

export function closeDocuments(): void {
  const dialog = document.getElementById('documentsDialog') as HTMLDialogElement;
  if (dialog.open) dialog.close();
}

export function strokeCount(): number {
  return app().page.strokes.length;
}

export { savesSettled };

// ---- shapes ----------------------------------------------------------------------------

export interface ShapeFigures {
  /** Script time of each pointer move while dragging, turning and scaling a shape, ms. */
  move: number[];
  rotate: number[];
  resize: number[];
  /** Time to repaint the selection overlay, ms. */
  overlay: number[];
  /** One hit test over the page's shapes, ms. */
  hitTest: number;
  /** Whether every stroke path stayed the same element through all of it. */
  strokeLayerKept: boolean;
}

const BENCH_SHAPE_TYPES = ['rect', 'ellipse', 'triangle', 'line', 'arrow', 'circle', 'diamond', 'square', 'trapezoid', 'parallelogram', 'rightTriangle'];

/**
 * Puts 50 shapes on the page and times the select tool's gestures on one of
 * them, move by move, as a pointer would drive them; the shapes go again at the end.
 */
export async function timeShapeGestures(): Promise<ShapeFigures> {
  const a = app();
  const shapes = Array.from({ length: 50 }, (_, i) => ({
    id: `bench-${i}`, type: BENCH_SHAPE_TYPES[i % BENCH_SHAPE_TYPES.length],
    x: 60 + (i % 10) * 110, y: 80 + Math.floor(i / 10) * 150, width: 90, height: 70, rotation: 0, color: '#355dff', size: 2,
  }));
  a.model.edit((edit) => edit.replaceShapes(shapes), { undoable: false });
  a.selectTool('select');
  await framePainted();
  const tool = (a as unknown as { tools: Record<string, import('../src/tools/tool').Tool> }).tools.select;
  const strokePaths = Array.from(a.els.committedStrokeLayer.children);
  const sample = (x: number, y: number): RawSample => ({ x, y, pressure: 0.5, tiltX: 0, tiltY: 0, pointerType: 'mouse', time: performance.now() });
  const event = new PointerEvent('pointermove');

  async function drag(from: { x: number; y: number }, dx: number, dy: number): Promise<number[]> {
    const times: number[] = [];
    tool.down(sample(from.x, from.y), event);
    for (let i = 1; i <= 30; i++) {
      const start = performance.now();
      tool.move([sample(from.x + (dx * i) / 30, from.y + (dy * i) / 30)], event, []);
      times.push(performance.now() - start);
      await framePainted();
    }
    tool.up(null, event);
    await framePainted();
    return times;
  }

  // The body of a rectangle, then its rotate handle, then an ellipse's corner.
  const move = await drag({ x: 105, y: 115 }, 40, 30);
  const scale = a.displayScale * a.zoom;
  const box = a.page.shapes[0];
  const rotate = await drag({ x: box.x + box.width / 2, y: box.y - 32 / scale }, 60, 40);
  // Select the ellipse first: only the selected shape's corners scale it.
  const ellipse = a.page.shapes[1];
  tool.down(sample(ellipse.x + ellipse.width / 2, ellipse.y + ellipse.height / 2), event);
  tool.up(null, event);
  const resize = await drag({ x: ellipse.x + ellipse.width, y: ellipse.y + ellipse.height }, 30, 20);

  const overlay: number[] = [];
  for (let i = 0; i < 20; i++) {
    const start = performance.now();
    a.renderSelectionOverlay();
    overlay.push(performance.now() - start);
  }
  const start = performance.now();
  for (let i = 0; i < 1000; i++) hitTestShape({ x: 10 + (i % 1000), y: 500 }, a.page.shapes);
  const hitTest = (performance.now() - start) / 1000;

  const strokeLayerKept = Array.from(a.els.committedStrokeLayer.children).every((child, i) => child === strokePaths[i]);
  a.model.edit((edit) => edit.replaceShapes([]), { undoable: false });
  a.selectTool('pen');
  return { move, rotate, resize, overlay, hitTest, strokeLayerKept };
}
