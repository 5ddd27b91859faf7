// The pointer path: every event of the live layer becomes page-unit samples
// and goes to the active tool. Only the pointer that started a gesture can
// continue or end it; samples outside the visible writing surface are never
// taken, so a release outside ends the stroke at its last inside sample.
import { InkGesture, getInkMode, type RawSample } from '../ink/engine';
import { uid, type StrokeRecord } from '../model/records';
import type { QuillexApp } from './app';
import { flushEraserPoints, queueEraserPoints } from '../ink/eraser';

type ClientPoint = { clientX: number; clientY: number };

export function bindPointer(app: QuillexApp): void {
  const canvas = app.els.liveCanvas;
  canvas.addEventListener('pointerdown', (event) => app.pointerDown(event));
  // Raw updates arrive without waiting for the next frame: lower latency.
  const moveEvent = 'onpointerrawupdate' in canvas ? 'pointerrawupdate' : 'pointermove';
  canvas.addEventListener(moveEvent, (event) => app.pointerMove(event as PointerEvent));
  canvas.addEventListener('pointerup', (event) => app.pointerUp(event));
  canvas.addEventListener('pointercancel', (event) => app.pointerUp(event));
  // Capture lost without an up (the window lost focus, the element moved):
  // end the gesture like a cancel so the next press is not locked out.
  canvas.addEventListener('lostpointercapture', (event) => app.pointerUp(event));
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
}

/**
 * The live layer's box and the part of it that lies on the board area, read
 * once per event: a move can carry many coalesced samples.
 */
interface Surface {
  canvas: DOMRect;
  area: { left: number; right: number; top: number; bottom: number } | null;
}

function writingSurface(app: QuillexApp): Surface {
  const canvas = app.els.liveCanvas.getBoundingClientRect();
  const board = app.els.boardArea.getBoundingClientRect();
  if (canvas.width <= 0 || canvas.height <= 0 || board.width <= 0 || board.height <= 0) return { canvas, area: null };
  const area = {
    left: Math.max(canvas.left, board.left),
    right: Math.min(canvas.right, board.right),
    top: Math.max(canvas.top, board.top),
    bottom: Math.min(canvas.bottom, board.bottom),
  };
  return { canvas, area: area.left > area.right || area.top > area.bottom ? null : area };
}

function onSurface({ area }: Surface, event: ClientPoint): boolean {
  return !!area && event.clientX >= area.left && event.clientX <= area.right &&
    event.clientY >= area.top && event.clientY <= area.bottom;
}

function sampleOn(app: QuillexApp, rect: DOMRect, event: PointerEvent | MouseEvent, phase?: string): RawSample {
  const view = app.liveCanvasViewport;
  const pen = event as PointerEvent;
  const sample: RawSample = {
    x: view.x + ((event.clientX - rect.left) * view.width) / rect.width,
    y: view.y + ((event.clientY - rect.top) * view.height) / rect.height,
    pressure: pen.pressure,
    tiltX: pen.tiltX,
    tiltY: pen.tiltY,
    pointerType: pen.pointerType,
    time: event.timeStamp,
  };
  if (phase) sample.phase = phase;
  return sample;
}

export function sampleFromEvent(app: QuillexApp, event: PointerEvent | MouseEvent, phase?: string): RawSample {
  return sampleOn(app, app.els.liveCanvas.getBoundingClientRect(), event, phase);
}

/** Whether the point lies on the visible writing surface (edges included). */
export function isCanvasPointerInside(app: QuillexApp, event: ClientPoint): boolean {
  return onSurface(writingSurface(app), event);
}

function strokeMetadata(app: QuillexApp, firstSample: RawSample, pressureEnabled: boolean): Record<string, unknown> {
  const named = app.els.penTool.dataset.brush;
  const brush = named === 'round' || named === 'fountain' || named === 'marker' ? named : app.penBrush;
  const mode = getInkMode(app.inkMode);
  const renderEngine = brush === 'round' ? app.roundRenderEngine : 'native-v2';
  const metadata: Record<string, unknown> = {
    id: uid(),
    style: brush === 'marker' ? 'marker' : 'pen',
    color: app.color,
    size: app.size,
    stabilizer: mode.stabilizerEnabled,
    inkMode: app.inkMode,
    rawPointVersion: 2,
    engineVersion: firstSample.pointerType === 'pen' ? 2 : 1,
    stabilizationVersion: 3,
    inkPipelineVersion: 2,
    pressureEnabled,
    brushVersion: 2,
    brush,
    renderEngine,
  };
  if (brush === 'round' && renderEngine === 'perfect-freehand-v1') metadata.renderVersion = 1;
  return metadata;
}

export function pointerDown(app: QuillexApp, event: PointerEvent): void {
  if (!app.isCanvasPointerInside(event)) return;
  if (app.tool === 'select' || app.tool === 'shape') return;
  // Mouse and touch draw with the primary button only; a pen draws with any.
  if (event.button > 0 && event.pointerType !== 'pen') return;
  event.preventDefault();
  // A second pointer that goes down while a gesture runs is ignored: a palm
  // or a second finger must not replace the stroke being written.
  if (app.pointerId !== null && app.pointerId !== event.pointerId) return;
  app.pointerId = event.pointerId;
  try {
    app.els.liveCanvas.setPointerCapture(event.pointerId);
  } catch {
    // The pointer may already be gone; the gesture still ends on its up event.
  }
  // One undo step per gesture: the snapshot of the pages before it.
  app.historyPushedAtDown = app.pushHistory();
  app.clearRedo();
  app.erasedDuringGesture = false;
  if (app.tool === 'eraser') {
    const sample = app.sampleFromEvent(event);
    app.lastCanvasSample = sample;
    queueEraserPoints(app, [sample]);
    return;
  }
  const sample = app.sampleFromEvent(event, 'down');
  app.lastCanvasSample = sample;
  const mode = getInkMode(app.inkMode);
  const pressureEnabled = app.els.pressureToggle.checked;
  const gesture = new InkGesture({
    metadata: strokeMetadata(app, sample, pressureEnabled),
    pressureEnabled,
    stabilizerEnabled: mode.stabilizerEnabled,
    stabilizerOptions: mode.stabilizerOptions,
    visualScale: app.displayScale * app.zoom,
    interpolationDistance: 3.4,
  });
  gesture.begin(sample);
  app.inkGesture = gesture;
  app.currentStroke = gesture.stroke;
  app.updateInputMonitor(event);
  app.updateUI();
  app.scheduleLiveRender();
}

function coalesced(event: PointerEvent): PointerEvent[] {
  const list = typeof event.getCoalescedEvents === 'function' ? event.getCoalescedEvents() : [];
  return list.length ? list : [event];
}

export function pointerMove(app: QuillexApp, event: PointerEvent): void {
  if (app.pointerId === null || event.pointerId !== app.pointerId) return;
  if (app.tool === 'select' || app.tool === 'shape') return;
  event.preventDefault();
  const surface = writingSurface(app);
  if (!onSurface(surface, event)) return;
  const inside = coalesced(event).filter((e) => onSurface(surface, e));
  if (app.tool === 'eraser') {
    if (!inside.length) return;
    const samples = inside.map((e) => sampleOn(app, surface.canvas, e));
    app.lastCanvasSample = samples[samples.length - 1];
    queueEraserPoints(app, samples);
    return;
  }
  if (!app.currentStroke || !app.inkGesture) return;
  const samples = inside.map((e) => sampleOn(app, surface.canvas, e, 'move'));
  if (!samples.length) return;
  app.lastCanvasSample = samples[samples.length - 1];
  app.inkGesture.addMany(samples);
  app.updateInputMonitor(event);
  app.scheduleLiveRender();
}

export function pointerUp(app: QuillexApp, event: PointerEvent): void {
  if (app.pointerId === null || event.pointerId !== app.pointerId) return;
  if (app.tool === 'select' || app.tool === 'shape') return;
  if (app.tool === 'eraser') {
    // Erase what is still queued now: nothing may be erased after the gesture.
    if (app.isCanvasPointerInside(event)) app.pendingEraserPoints.push(app.sampleFromEvent(event));
    flushEraserPoints(app);
  }
  const stroke = app.currentStroke;
  const gesture = app.inkGesture;
  if (stroke && gesture) {
    const phase = event.type === 'pointerup' ? 'up' : 'cancel';
    const final = app.isCanvasPointerInside(event)
      ? app.sampleFromEvent(event, phase)
      : app.lastCanvasSample
        ? { ...app.lastCanvasSample, phase }
        : null;
    if (final) gesture.finish(final);
    stroke.completed = true;
    // The gesture wrote every field of a stroke record (id and colour included).
    app.page.strokes.push(stroke as StrokeRecord);
    app.inkGesture = null;
    app.currentStroke = null;
    if (app.raf) {
      cancelAnimationFrame(app.raf);
      app.raf = 0;
    }
    app.clearLiveOverlay();
    app.renderCommitted();
    app.scheduleSave();
  } else if (app.tool === 'eraser') {
    if (app.erasedDuringGesture) app.scheduleSave();
    // A press that erased nothing leaves the undo list as it was.
    else if (app.historyPushedAtDown) app.dropHistoryPush();
  }
  app.pointerId = null;
  app.lastCanvasSample = null;
  app.updateUI();
}

const MONITOR_INTERVAL_MS = 40;

/** The (hidden) input monitor: device and pressure, at most every 40 ms. */
export function updateInputMonitor(app: QuillexApp, event: PointerEvent): void {
  const now = performance.now();
  if (now - app.lastMonitorUpdate < MONITOR_INTERVAL_MS) return;
  app.lastMonitorUpdate = now;
  const type = event.pointerType;
  app.els.inputDeviceLabel.textContent =
    type === 'pen' ? '触控笔 · 原始采样' : type === 'touch' ? '触控输入' : '鼠标 · 速度模拟';
  app.els.inputPressureLabel.textContent = !app.els.pressureToggle.checked
    ? '已关闭'
    : type === 'pen' && event.pressure > 0
      ? `压力 ${Math.round(event.pressure * 100)}%`
      : '速度模拟';
}
