// Where a selected shape can be grabbed, and what lies under a point: the
// handles of the selection, shapes and imported items. Pure functions over
// records; screen sizes are divided by the view's scale (zoom × display scale).
import {
  getShapeBounds,
  getShapeControlPoints,
  getShapeLinePoints,
  getShapeRotateHandle,
  isLineShape,
  isVertexEditableShape,
  ROTATE_HANDLE_DISTANCE,
  type Point,
} from '../../board/shapes';
import type { ImportItem, ShapeRecord } from '../../model/records';

/** Handle hit radius in screen pixels: a mouse is precise, a pen or a finger less so. */
const HIT_RADIUS = { mouse: 18, coarse: 26 };

export { getShapeControlPoints, getShapeRotateHandle, isLineShape, ROTATE_HANDLE_DISTANCE };

export type HandleType = 'rotate' | 'endpoint' | 'vertex' | 'resize' | '';

export interface HandleHit {
  type: HandleType;
  /** Index of the grabbed control point; −1 for the rotate handle and for no hit. */
  index: number;
}

const NO_HIT: HandleHit = { type: '', index: -1 };

/** The grab radius in page units for a sample of `pointerType`. */
export function getShapeHandleRadius(pointerType: string | undefined, scale: number): number {
  const pixels = pointerType === 'pen' || pointerType === 'touch' ? HIT_RADIUS.coarse : HIT_RADIUS.mouse;
  return pixels / Math.max(0.01, scale);
}

const within = (a: Point, b: Point, radius: number): boolean => Math.hypot(a.x - b.x, a.y - b.y) <= radius;

/** The handle of the selected shape under `point`: the rotate handle first, then the first control point. */
export function getShapeHandleHit(point: Point, shape: ShapeRecord, radius: number, scale: number): HandleHit {
  if (within(point, getShapeRotateHandle(shape, scale), radius)) return { type: 'rotate', index: -1 };
  const index = getShapeControlPoints(shape).findIndex((control) => within(point, control, radius));
  if (index < 0) return NO_HIT;
  return { type: isLineShape(shape) ? 'endpoint' : isVertexEditableShape(shape) ? 'vertex' : 'resize', index };
}

// Shape records never change (an edit makes a new one), so their bounds are worked out once.
const boundsOf = new WeakMap<object, { x: number; y: number; width: number; height: number }>();

function cachedBounds(shape: ShapeRecord): { x: number; y: number; width: number; height: number } {
  let bounds = boundsOf.get(shape);
  if (!bounds) {
    bounds = getShapeBounds(shape);
    boundsOf.set(shape, bounds);
  }
  return bounds;
}

/** The last (topmost) shape whose rotated bounds hold `point`, edges included. */
export function hitTestShape(point: Point, shapes: readonly ShapeRecord[]): ShapeRecord | null {
  for (let i = shapes.length - 1; i >= 0; i--) {
    if (typeof shapes[i] !== 'object' || shapes[i] === null) continue;
    const { x, y, width, height } = cachedBounds(shapes[i]);
    if (point.x >= x && point.x <= x + width && point.y >= y && point.y <= y + height) return shapes[i];
  }
  return null;
}

/** The last (topmost) imported item whose box holds `point`, edges included. */
export function hitTestImport(point: Point, items: readonly ImportItem[]): ImportItem | null {
  for (let i = items.length - 1; i >= 0; i--) {
    const { x, y, width, height } = items[i];
    if (point.x >= x && point.x <= x + width && point.y >= y && point.y <= y + height) return items[i];
  }
  return null;
}

/** The cursor over the selected shape's handle `hit`, or over a shape or the paper. */
export function cursorForHandle(hit: HandleHit, shape: ShapeRecord | null, overShape: boolean): string {
  if (hit.type === 'rotate') return 'grab';
  if (hit.type === 'vertex') return 'move';
  if (hit.type === 'resize') return hit.index === 0 || hit.index === 2 ? 'nwse-resize' : 'nesw-resize';
  if (hit.type === 'endpoint' && shape) {
    const [start, end] = getShapeLinePoints(shape);
    const across = end.x - start.x;
    const down = end.y - start.y;
    if (Math.abs(across) > 1.7 * Math.abs(down)) return 'ew-resize';
    if (Math.abs(down) > 1.7 * Math.abs(across)) return 'ns-resize';
    return across * down >= 0 ? 'nwse-resize' : 'nesw-resize';
  }
  return overShape ? 'move' : 'crosshair';
}

/** The cursor over `point` while no gesture runs: the selected shape's handles first, then any shape. */
export function hoverCursor(point: Point, pointerType: string | undefined, selected: ShapeRecord | null, shapes: readonly ShapeRecord[], scale: number): string {
  const hit = selected ? getShapeHandleHit(point, selected, getShapeHandleRadius(pointerType, scale), scale) : NO_HIT;
  return cursorForHandle(hit, selected, hitTestShape(point, shapes) !== null);
}
