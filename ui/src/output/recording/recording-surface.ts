// The recorded picture. Each frame copies a cached background scene (paper,
// pattern, imported pages, shapes, committed ink of the visible area) and
// adds what moves: the stroke under the pen and the camera. The scene is
// painted afresh only when the view or the page's look changed; a stroke
// committed while recording is painted onto it as it is, on top of the rest.
import { drawStroke } from '../../ink/render';
import { drawPaperPattern } from '../../board/paper-pattern';
import { drawShapes } from '../../board/shapes';
import type { PageRect } from '../../board/layout';
import { getShownPaper } from '../../model/paper';
import type { PageRecord, StrokeRecord } from '../../model/records';
import { fitRecordingViewport, recordingCanvasSize, type RecordingFit } from './recording-fit';
import { drawCameraToRecording, type CameraFrame, type CameraShape } from './camera-drawing';
import { strokeMeetsRect } from './stroke-extent';

/** The visible part of the page, in page units. */
export type VisibleRect = PageRect;

export interface RecordingCamera {
  video: HTMLVideoElement;
  frame: CameraFrame;
  shape: CameraShape;
}

export interface RecordingSceneSources {
  page(): PageRecord;
  pageSize(): { width: number; height: number };
  visibleRect(): VisibleRect;
  /** Imported pages from the tile cache; tiles not loaded yet start loading and are left out. */
  drawImports(context: CanvasRenderingContext2D, rect: VisibleRect): void;
  /** The colour of shapes without one of their own, as on screen. */
  inkColor(): string;
  currentStroke(): StrokeRecord | null;
  /** The camera when its picture is shown and has a current frame. */
  camera(): RecordingCamera | null;
  createCanvas?: (width: number, height: number) => HTMLCanvasElement;
}

const round2 = (value: number) => Math.round(value * 100) / 100;

export function getRecordingSceneKey(rect: VisibleRect, width: number, height: number): string {
  return [rect.x, rect.y, rect.width, rect.height, width, height].map(round2).join(':');
}

function makeCanvas(width: number, height: number): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

function opaqueContext(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  const context = canvas.getContext('2d', { alpha: false });
  if (!context) throw new Error('无法创建录制画面，请刷新页面后重试');
  return context;
}

function useFit(context: CanvasRenderingContext2D, rect: VisibleRect, fit: RecordingFit): void {
  context.setTransform(fit.scale, 0, 0, fit.scale, fit.offsetX - rect.x * fit.scale, fit.offsetY - rect.y * fit.scale);
}

/**
 * The view moved so that its top lies on a whole pixel of the recording: the
 * picture then follows a scroll by whole pixels, which the scene can move
 * without resampling. The difference from the screen is under a pixel.
 */
function onWholePixels(rect: VisibleRect, fit: RecordingFit): VisibleRect {
  if (!(fit.scale > 0)) return rect;
  return { ...rect, y: Math.round(rect.y * fit.scale) / fit.scale };
}

export class RecordingSurface {
  compositeCanvas: HTMLCanvasElement | null = null;
  compositeContext: CanvasRenderingContext2D | null = null;
  recordingSceneCanvas: HTMLCanvasElement | null = null;
  recordingSceneContext: CanvasRenderingContext2D | null = null;
  recordingSceneKey = '';
  recordingSceneDirty = true;
  /** The part of the page the scene shows. */
  private sceneRect: VisibleRect | null = null;
  /** Strokes committed since the scene was painted; drawn onto it at the next frame. */
  private appended: StrokeRecord[] = [];

  constructor(private readonly sources: RecordingSceneSources) {}

  /** Makes the composite for the current view: landscape unless the view is taller than wide. */
  createComposite(): HTMLCanvasElement {
    const size = recordingCanvasSize(this.sources.visibleRect());
    const canvas = (this.sources.createCanvas ?? makeCanvas)(size.width, size.height);
    this.compositeCanvas = canvas;
    this.compositeContext = opaqueContext(canvas);
    this.markDirty();
    return canvas;
  }

  markDirty(): void {
    this.recordingSceneDirty = true;
    this.recordingSceneKey = '';
    this.appended = [];
  }

  /** Committed strokes to add to the scene as they are (nothing else changed). */
  appendStrokes(strokes: readonly StrokeRecord[]): void {
    if (!this.recordingSceneDirty) this.appended.push(...strokes);
  }

  /** Paints one frame of the composite. */
  renderRecordingFrame(): void {
    const context = this.compositeContext;
    const canvas = this.compositeCanvas;
    if (!context || !canvas) return;
    const shown = this.sources.visibleRect();
    const fit = fitRecordingViewport(shown.width, shown.height, canvas.width, canvas.height);
    const rect = onWholePixels(shown, fit);
    const key = getRecordingSceneKey(rect, canvas.width, canvas.height);
    if (this.recordingSceneDirty) this.renderRecordingScene(rect, fit);
    else if (key !== this.recordingSceneKey && !this.scrollScene(rect, fit)) this.renderRecordingScene(rect, fit);
    else if (this.appended.length) this.paintAppended(rect, fit);
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.drawImage(this.recordingSceneCanvas!, 0, 0);
    useFit(context, rect, fit);
    const stroke = this.sources.currentStroke();
    if (stroke) drawStroke(context, stroke, false);
    const camera = this.sources.camera();
    if (camera) drawCameraToRecording(context, camera.video, rect, camera.frame, camera.shape);
  }

  renderRecordingScene(rect: VisibleRect, fit: RecordingFit): void {
    const canvas = this.compositeCanvas!;
    if (!this.recordingSceneCanvas || this.recordingSceneCanvas.width !== canvas.width || this.recordingSceneCanvas.height !== canvas.height) {
      this.freeScene();
      this.recordingSceneCanvas = (this.sources.createCanvas ?? makeCanvas)(canvas.width, canvas.height);
      this.recordingSceneContext = opaqueContext(this.recordingSceneCanvas);
    }
    this.paintScene(rect, fit, rect);
    this.sceneRect = rect;
    this.recordingSceneKey = getRecordingSceneKey(rect, canvas.width, canvas.height);
    this.recordingSceneDirty = false;
    this.appended = [];
  }

  /**
   * Everything of the scene that lies in `area` (a band of `rect`, or all of
   * it), painted over what the scene canvas holds there.
   */
  private paintScene(rect: VisibleRect, fit: RecordingFit, area: VisibleRect): void {
    const context = this.recordingSceneContext!;
    const canvas = this.recordingSceneCanvas!;
    const page = this.sources.page();
    const paper = getShownPaper(page);
    const size = this.sources.pageSize();
    context.save();
    context.setTransform(1, 0, 0, 1, 0, 0);
    const top = Math.round(fit.offsetY + (area.y - rect.y) * fit.scale);
    const bottom = Math.round(fit.offsetY + (area.y + area.height - rect.y) * fit.scale);
    if (area !== rect) {
      context.beginPath();
      context.rect(0, top, canvas.width, bottom - top);
      context.clip();
    }
    context.fillStyle = paper.color.background;
    context.fillRect(0, area === rect ? 0 : top, canvas.width, area === rect ? canvas.height : bottom - top);
    useFit(context, rect, fit);
    context.fillRect(0, 0, size.width, size.height);
    drawPaperPattern(context, paper.style, paper.color.pattern, size, area);
    this.sources.drawImports(context, area);
    drawShapes(context, Array.isArray(page.shapes) ? page.shapes : [], area, this.sources.inkColor());
    for (const stroke of Array.isArray(page.strokes) ? page.strokes : []) {
      if (strokeMeetsRect(stroke, area)) drawStroke(context, stroke, true);
    }
    context.restore();
  }

  /**
   * A view that only scrolled up or down moves the scene's picture by whole
   * pixels and paints just the band that came into view, instead of the
   * whole scene on every scrolled frame. Answers false where that does not
   * apply (another size, a sideways move, bands above and below the page,
   * a move of a screen or more); the caller then paints it all.
   */
  private scrollScene(rect: VisibleRect, fit: RecordingFit): boolean {
    const last = this.sceneRect;
    const canvas = this.recordingSceneCanvas;
    if (!last || !canvas || this.appended.length) return false;
    if (last.x !== rect.x || last.width !== rect.width || last.height !== rect.height || Math.abs(fit.offsetY) > 1e-6) return false;
    const shift = Math.round((rect.y - last.y) * fit.scale);
    if (shift === 0 || Math.abs(shift) >= canvas.height) return false;
    const context = this.recordingSceneContext!;
    context.save();
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.globalCompositeOperation = 'copy';
    context.drawImage(canvas, 0, -shift);
    context.restore();
    const bandHeight = Math.abs(shift) / fit.scale;
    const bandY = shift > 0 ? rect.y + rect.height - bandHeight : rect.y;
    this.paintScene(rect, fit, { x: rect.x, y: bandY, width: rect.width, height: bandHeight });
    this.sceneRect = rect;
    this.recordingSceneKey = getRecordingSceneKey(rect, canvas.width, canvas.height);
    return true;
  }

  private paintAppended(rect: VisibleRect, fit: RecordingFit): void {
    const context = this.recordingSceneContext!;
    useFit(context, rect, fit);
    for (const stroke of this.appended) {
      if (strokeMeetsRect(stroke, rect)) drawStroke(context, stroke, true);
    }
    this.appended = [];
  }

  private freeScene(): void {
    if (this.recordingSceneCanvas) {
      this.recordingSceneCanvas.width = 0;
      this.recordingSceneCanvas.height = 0;
    }
    this.recordingSceneCanvas = null;
    this.recordingSceneContext = null;
  }

  /** Frees both rasters at once: a 1080p canvas pair is 16 MB. */
  releaseRecordingSurface(): void {
    this.freeScene();
    if (this.compositeCanvas) {
      this.compositeCanvas.width = 0;
      this.compositeCanvas.height = 0;
    }
    this.compositeCanvas = null;
    this.compositeContext = null;
    this.markDirty();
  }
}
