// Drawing a new shape by dragging: the box the drag spans and the record the
// release makes of it. Pure functions; the shape tool applies the record
// through one edit.
import { uid, type ShapeRecord } from '../../model/records';
import type { Point } from '../../board/shapes';

/** A drawn box smaller than this on either side is dropped. */
export const MIN_SHAPE_SIZE = 8;

export interface ShapeBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * The box a drag from `start` to `point` spans. A square or a circle is a
 * square as large as the larger movement, starting at the press point and
 * growing the way the pointer went.
 */
export function getShapeRectFromGesture(type: string, start: Point, point: Point): ShapeBox {
  const dx = point.x - start.x;
  const dy = point.y - start.y;
  if (type === 'square' || type === 'circle') {
    const side = Math.max(Math.abs(dx), Math.abs(dy));
    return { x: dx < 0 ? start.x - side : start.x, y: dy < 0 ? start.y - side : start.y, width: side, height: side };
  }
  return { x: Math.min(start.x, point.x), y: Math.min(start.y, point.y), width: Math.abs(dx), height: Math.abs(dy) };
}

/** Whether a drawn box is large enough to become a shape. */
export const isLargeEnough = (box: ShapeBox): boolean => box.width >= MIN_SHAPE_SIZE && box.height >= MIN_SHAPE_SIZE;

/**
 * The shape a drag of `type` from `start` to `end` draws, in `color` and
 * `size`. A triangle carries its three corners from the start; a line or an
 * arrow its end points in the order drawn. Without `id` a new one is made.
 */
export function shapeFromDrag(type: string, start: Point, end: Point, color: string, size: number, id: string = uid()): ShapeRecord {
  const box = getShapeRectFromGesture(type, start, end);
  const shape: ShapeRecord = { id, type, ...box, rotation: 0, color, size };
  if (type === 'triangle') {
    shape.vertices = [
      [box.x + box.width / 2, box.y],
      [box.x + box.width, box.y + box.height],
      [box.x, box.y + box.height],
    ];
  }
  if (type === 'line' || type === 'arrow') Object.assign(shape, { startX: start.x, startY: start.y, endX: end.x, endY: end.y });
  return shape;
}
