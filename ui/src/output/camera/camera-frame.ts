// Where the camera picture sits over the board, as plain arithmetic. The
// frame is kept in page units relative to the top-left of the visible part of
// the page, so it stays in its place on screen while the page scrolls under
// it and grows and shrinks with the zoom.

export type CameraShape = 'rect' | 'rounded' | 'circle';

export const CAMERA_SHAPES: readonly CameraShape[] = ['rect', 'rounded', 'circle'];

/** The overlay's class for each shape. */
export const CAMERA_SHAPE_CLASSES: Record<CameraShape, string> = {
  rect: 'camera-rect',
  rounded: 'camera-rounded',
  circle: 'camera-circle',
};

/** Page units relative to the visible rectangle's top-left; x is missing until the frame is first placed. */
export interface CameraFrame {
  x?: number;
  y: number;
  w: number;
  h: number;
}

/** A frame that has been placed. */
export type PlacedCameraFrame = CameraFrame & { x: number };

export interface VisibleArea {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const INITIAL_CAMERA_FRAME: Readonly<CameraFrame> = { y: 120, w: 300, h: 188 };
/** First placement: this far from the left at least, and this far from the right edge. */
export const CAMERA_LEFT_MARGIN = 18;
export const CAMERA_RIGHT_MARGIN = 34;
export const CAMERA_MIN_WIDTH = 120;
export const CAMERA_MIN_HEIGHT = 90;
/** Neither side may take more than this share of the visible area. */
export const CAMERA_MAX_SHARE = 0.72;
/** The height limit never drops below this, however low the visible area. */
export const CAMERA_HEIGHT_LIMIT_FLOOR = 160;
/** A circle made from a frame gets at least this side. */
export const CAMERA_CIRCLE_MIN_CHOSEN_SIDE = 140;
/** A circle resized by hand gets at least this side. */
export const CAMERA_CIRCLE_MIN_SIDE = 120;

const finiteOr = (value: number, fallback: number): number => (Number.isFinite(value) ? value : fallback);
const clamp = (value: number, low: number, high: number): number => Math.min(Math.max(value, low), high);

/** The circle's side for a frame of width `w` in a visible area of V × Vh. */
export function circleSide(w: number, width: number, height: number): number {
  return Math.min(CAMERA_MAX_SHARE * width, Math.max(CAMERA_HEIGHT_LIMIT_FLOOR, CAMERA_MAX_SHARE * height), Math.max(CAMERA_MIN_WIDTH, w));
}

/**
 * The frame placed in the visible area: first placed at the right if it never
 * was, held to the size limits (one side for a circle), then moved inside.
 */
export function placeCameraFrame(frame: CameraFrame, shape: CameraShape, visible: VisibleArea): PlacedCameraFrame {
  const width = Math.max(1, finiteOr(visible.width, 1));
  const height = Math.max(1, finiteOr(visible.height, 1));
  let w = finiteOr(frame.w, INITIAL_CAMERA_FRAME.w);
  let h = finiteOr(frame.h, INITIAL_CAMERA_FRAME.h);
  let x = frame.x !== undefined && Number.isFinite(frame.x) ? frame.x : Math.max(CAMERA_LEFT_MARGIN, width - w - CAMERA_RIGHT_MARGIN);
  let y = finiteOr(frame.y, INITIAL_CAMERA_FRAME.y);
  if (shape === 'circle') {
    w = h = circleSide(w, width, height);
  } else {
    // The upper limit wins when the area is too small for both.
    w = Math.min(Math.max(w, CAMERA_MIN_WIDTH), CAMERA_MAX_SHARE * width);
    h = Math.min(Math.max(h, CAMERA_MIN_HEIGHT), Math.max(CAMERA_HEIGHT_LIMIT_FLOOR, CAMERA_MAX_SHARE * height));
  }
  x = clamp(x, 0, Math.max(0, width - w));
  y = clamp(y, 0, Math.max(0, height - h));
  return { x, y, w, h };
}

/** The frame as a newly chosen shape starts it: a circle begins square. */
export function frameForShape(frame: CameraFrame, shape: CameraShape): CameraFrame {
  if (shape !== 'circle') return { ...frame };
  const side = Math.max(CAMERA_CIRCLE_MIN_CHOSEN_SIDE, Math.min(frame.w, frame.h));
  return { ...frame, w: side, h: side };
}

export interface CameraOverlayLayoutInput {
  frame: CameraFrame;
  /** The visible rectangle of the page, in page units. */
  crop: VisibleArea;
  /** The page's on-screen top-left minus the board area's, in pixels. */
  paperOffsetX: number;
  paperOffsetY: number;
  /** Screen pixels per page unit (display scale × zoom). */
  visualScale: number;
}

export interface ScreenBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** The overlay's box in the board area, in screen pixels. */
export function resolveCameraOverlayLayout({ frame, crop, paperOffsetX, paperOffsetY, visualScale }: CameraOverlayLayoutInput): ScreenBox {
  const scale = Number.isFinite(visualScale) && visualScale > 0 ? visualScale : 1;
  return {
    left: paperOffsetX + (crop.x + (frame.x ?? 0)) * scale,
    top: paperOffsetY + (crop.y + frame.y) * scale,
    width: frame.w * scale,
    height: frame.h * scale,
  };
}

export type CameraGestureMode = 'move' | 'resize';

export interface CameraGesture {
  mode: CameraGestureMode;
  /** Screen position of the press. */
  startX: number;
  startY: number;
  /** The frame as it was at the press. */
  frame: CameraFrame;
}

/**
 * The frame a drag asks for, before the limits: the pointer's travel in
 * page units moves the frame or grows it from its lower right corner (a
 * circle by the larger of the two travels).
 */
export function draggedCameraFrame(
  gesture: CameraGesture,
  shape: CameraShape,
  pointer: { x: number; y: number },
  visualScale: number,
): CameraFrame {
  const scale = Number.isFinite(visualScale) && visualScale > 0 ? visualScale : 1;
  const dx = (pointer.x - gesture.startX) / scale;
  const dy = (pointer.y - gesture.startY) / scale;
  const start = gesture.frame;
  if (gesture.mode === 'move') return { ...start, x: (start.x ?? 0) + dx, y: start.y + dy };
  if (shape === 'circle') {
    const side = Math.max(CAMERA_CIRCLE_MIN_SIDE, start.w + (Math.abs(dx) >= Math.abs(dy) ? dx : dy));
    return { ...start, w: side, h: side };
  }
  return { ...start, w: start.w + dx, h: start.h + dy };
}
