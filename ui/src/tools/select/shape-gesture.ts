// Reshaping a selected shape by dragging: its body moves it, a corner point
// moves that corner, an end point moves that end, the rotate handle turns it
// about its centre and a box corner scales it. Pure arithmetic: each drag
// answers the shape as it now is, computed from the shape at the press.
import {
  getShapeBounds,
  getShapeLinePoints,
  isLineShape,
  getShapeVertexPoints,
  rotatePoint,
  toShapeLocalPoint,
  type Point,
} from '../../board/shapes';
import type { ShapeRecord } from '../../model/records';

/** Smallest box an ellipse, circle or other box-scaled shape keeps, page units. */
export const MIN_SCALED_SIZE = 12;

export type ShapeGestureMode = 'move' | 'vertex' | 'endpoint' | 'rotate' | 'resize';

export interface ShapeGesture {
  mode: ShapeGestureMode;
  /** The grabbed corner point, end point or box corner; −1 for a move or a turn. */
  index: number;
  /** The shape as it was at the press. */
  origin: ShapeRecord;
  /** Its corner points as drawn at the press (rotated). */
  originVertices: Point[];
  /** A line's or arrow's end points at the press, unrotated. */
  originLine: { startX: number; startY: number; endX: number; endY: number } | null;
  startX: number;
  startY: number;
  center: Point;
  startAngle: number;
}

const num = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** The gesture a press at `press` on `shape` starts, in `mode` with the grabbed handle `index`. */
export function startShapeGesture(shape: ShapeRecord, mode: ShapeGestureMode, index: number, press: Point): ShapeGesture {
  const { center } = getShapeBounds(shape);
  let originLine: ShapeGesture['originLine'] = null;
  if (isLineShape(shape)) {
    // Unrotated end points: the stored ones, or the box's corners a line without them is drawn between.
    const [start, end] = getShapeLinePoints({ ...shape, rotation: 0 });
    originLine = { startX: start.x, startY: start.y, endX: end.x, endY: end.y };
  }
  return {
    mode,
    index,
    origin: { ...shape },
    originVertices: getShapeVertexPoints(shape),
    originLine,
    startX: press.x,
    startY: press.y,
    center,
    startAngle: Math.atan2(press.y - center.y, press.x - center.x),
  };
}

/** The box around `points`, at least 1 unit wide and high. */
function boxAround(points: Point[]): Pick<ShapeRecord, 'x' | 'y' | 'width' | 'height'> {
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, width: Math.max(1, Math.max(...xs) - x), height: Math.max(1, Math.max(...ys) - y) };
}

/** The shape after the pointer moved to `point`, on a page `pageWidth` wide. */
export function dragShape(gesture: ShapeGesture, point: Point, pageWidth: number): ShapeRecord {
  const { origin } = gesture;
  const ox = num(origin.x);
  const oy = num(origin.y);
  const ow = Math.max(0, num(origin.width));
  const oh = Math.max(0, num(origin.height));
  switch (gesture.mode) {
    case 'move': {
      const x = Math.min(Math.max(ox + point.x - gesture.startX, 0), Math.max(0, pageWidth - ow));
      const y = Math.max(0, oy + point.y - gesture.startY);
      return moved(origin, x - ox, y - oy, x, y);
    }
    case 'vertex': {
      const corners = gesture.originVertices.map((corner, i) => (i === gesture.index ? { ...point } : corner));
      // The drawn rotation is baked into the corners.
      return { ...origin, ...boxAround(corners), rotation: 0, vertices: corners.map((p) => [p.x, p.y]) };
    }
    case 'rotate': {
      const angle = Math.atan2(point.y - gesture.center.y, point.x - gesture.center.x);
      return { ...origin, rotation: num(origin.rotation) + angle - gesture.startAngle };
    }
    case 'endpoint': {
      const local = toShapeLocalPoint(origin, point);
      const line = gesture.originLine ?? { startX: ox, startY: oy + oh, endX: ox + ow, endY: oy };
      const ends = gesture.index === 0
        ? { startX: local.x, startY: local.y, endX: line.endX, endY: line.endY }
        : { startX: line.startX, startY: line.startY, endX: local.x, endY: local.y };
      const box = boxAround([{ x: ends.startX, y: ends.startY }, { x: ends.endX, y: ends.endY }]);
      return { ...origin, ...box, ...ends };
    }
    case 'resize':
      return scaled(gesture, point);
  }
}

/** The shape moved by (dx, dy) to (x, y), its stored corners and end points with it. */
function moved(origin: ShapeRecord, dx: number, dy: number, x: number, y: number): ShapeRecord {
  const shape: ShapeRecord = { ...origin, x, y };
  if (Array.isArray(origin.vertices)) {
    shape.vertices = origin.vertices.map((vertex) => [num(vertex?.[0]) + dx, num(vertex?.[1]) + dy]);
  }
  const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
  if (finite(origin.startX)) shape.startX = origin.startX + dx;
  if (finite(origin.startY)) shape.startY = origin.startY + dy;
  if (finite(origin.endX)) shape.endX = origin.endX + dx;
  if (finite(origin.endY)) shape.endY = origin.endY + dy;
  return shape;
}

/**
 * Scaling by a box corner: the opposite corner stays where it is on the page
 * while the grabbed one follows the pointer in the shape's own frame; never
 * smaller than 12 × 12, and a circle or square stays as wide as high.
 */
function scaled(gesture: ShapeGesture, point: Point): ShapeRecord {
  const { origin, index } = gesture;
  const ox = num(origin.x);
  const oy = num(origin.y);
  const ow = Math.max(0, num(origin.width));
  const oh = Math.max(0, num(origin.height));
  const rotation = num(origin.rotation);
  // Which side of the box the grabbed corner is on: corners run top-left, top-right, bottom-right, bottom-left.
  const grabRight = index === 1 || index === 2;
  const grabBottom = index === 2 || index === 3;
  const fixed = { x: grabRight ? ox : ox + ow, y: grabBottom ? oy : oy + oh };
  const local = toShapeLocalPoint(origin, point);
  let width = Math.max(MIN_SCALED_SIZE, grabRight ? local.x - fixed.x : fixed.x - local.x);
  let height = Math.max(MIN_SCALED_SIZE, grabBottom ? local.y - fixed.y : fixed.y - local.y);
  if (origin.type === 'circle' || origin.type === 'square') width = height = Math.max(width, height);
  // Where the fixed corner is on the page, and the new centre that keeps it there.
  const pinned = rotatePoint(fixed, gesture.center, rotation);
  const offset = rotatePoint({ x: grabRight ? -width / 2 : width / 2, y: grabBottom ? -height / 2 : height / 2 }, { x: 0, y: 0 }, rotation);
  const center = { x: pinned.x - offset.x, y: pinned.y - offset.y };
  return { ...origin, x: center.x - width / 2, y: center.y - height / 2, width, height };
}
