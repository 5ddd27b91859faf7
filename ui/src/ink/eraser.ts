// The eraser removes whole strokes that its circles touch. Samples are
// tested once per frame as a batch; erased strokes leave the screen by
// removal of their own paths, so a page of thousands of strokes is never
// rebuilt while erasing. A long press on the eraser button opens a menu
// whose one item clears the page.
import { getEraserPathBounds, strokeIntersectsEraserPath, type RawSample } from './engine';
import type { QuillexApp } from '../core/app';
import { placeBesideButton } from '../shell/placement';

const HOLD_MS = 520;
const ERASER_REACH = 0.7;

export function queueEraserPoints(app: QuillexApp, samples: RawSample[]): void {
  app.pendingEraserPoints.push(...samples);
  if (app.eraserFrame) return;
  app.eraserFrame = requestAnimationFrame(() => {
    app.eraserFrame = 0;
    flushEraserPoints(app);
  });
}

export function flushEraserPoints(app: QuillexApp): void {
  if (app.eraserFrame) cancelAnimationFrame(app.eraserFrame);
  app.eraserFrame = 0;
  if (!app.pendingEraserPoints.length) return;
  const batch = app.pendingEraserPoints;
  app.pendingEraserPoints = [];
  eraseAlongPoints(app, batch);
}

export function eraseAlongPoints(app: QuillexApp, samples: RawSample[]): void {
  if (!samples.length) return;
  const bounds = getEraserPathBounds(samples);
  const radius = ERASER_REACH * app.size;
  const page = app.page;
  const kept = [];
  const removed = [];
  for (const stroke of page.strokes) {
    if (strokeIntersectsEraserPath(stroke, samples, radius, bounds)) removed.push(stroke);
    else kept.push(stroke);
  }
  if (!removed.length) return;
  page.strokes = kept;
  app.erasedDuringGesture = true;
  app.removeErasedStrokePaths(removed);
  app.recordingSceneDirty = true;
}

export function eraseAt(app: QuillexApp, sample: RawSample): void {
  eraseAlongPoints(app, [sample]);
}

// ---- the eraser menu -----------------------------------------------------------

let holdTimer = 0;
let swallowNextClick = false;

export function startEraserHold(app: QuillexApp, event: PointerEvent): void {
  if (event.pointerType === 'mouse' && event.button !== 0) return;
  clearTimeout(holdTimer);
  holdTimer = window.setTimeout(() => {
    holdTimer = 0;
    swallowNextClick = true;
    app.selectTool('eraser');
    navigator.vibrate?.(28);
    showEraserMenu(app);
  }, HOLD_MS);
}

export function cancelEraserHold(): void {
  clearTimeout(holdTimer);
  holdTimer = 0;
}

/** The click that follows a long press only resets the flag. */
export function takeSwallowedClick(): boolean {
  const swallow = swallowNextClick;
  swallowNextClick = false;
  return swallow;
}

export function showEraserMenu(app: QuillexApp): void {
  const menu = app.els.eraserMenu;
  if (menu.parentElement !== document.body) document.body.appendChild(menu);
  menu.hidden = false;
  placeBesideButton(menu, app.els.eraserTool);
}

export function hideEraserMenu(app: QuillexApp): void {
  app.els.eraserMenu.hidden = true;
}

export function clearCurrentPage(app: QuillexApp): void {
  hideEraserMenu(app);
  const page = app.page;
  if (!page.strokes.length && !page.shapes.length) {
    app.showToast('当前页面已经是空白的');
    return;
  }
  app.pushHistory();
  app.clearRedo();
  page.strokes = [];
  page.shapes = [];
  app.renderCommitted();
  app.scheduleSave();
  app.showToast('已清空本页，可使用撤销恢复');
}
