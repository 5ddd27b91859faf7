// Where a shape is grabbed: the points it is reshaped by and its rotate
// handle. Shared by the selection's hit tests and the overlay that draws them.
import { getShapeBounds } from './bounds';
import { getShapeLinePoints, getShapeTransformCorners, getShapeVertexPoints, isVertexEditableShape } from './corners';
import type { Point, ShapeInput } from './points';

/** How far beyond the top edge the rotate handle sits, screen pixels. */
export const ROTATE_HANDLE_DISTANCE = 32;

export const isLineShape = (shape: ShapeInput): boolean => shape.type === 'line' || shape.type === 'arrow';

/** The points a shape is reshaped by: end points, corners, or its four box corners for scaling. */
export function getShapeControlPoints(shape: ShapeInput): Point[] {
  if (isLineShape(shape)) return getShapeLinePoints(shape);
  if (isVertexEditableShape(shape)) return getShapeVertexPoints(shape);
  return getShapeTransformCorners(shape);
}

/** The rotate handle: beyond the middle of the top edge, away from the centre, 32 screen pixels at `scale`. */
export function getShapeRotateHandle(shape: ShapeInput, scale: number): Point {
  const middle = getShapeTopMiddle(shape);
  const { center } = getShapeBounds(shape);
  const length = Math.hypot(middle.x - center.x, middle.y - center.y) || 1;
  const reach = ROTATE_HANDLE_DISTANCE / scale;
  return { x: middle.x + ((middle.x - center.x) / length) * reach, y: middle.y + ((middle.y - center.y) / length) * reach };
}

/** The middle of a shape's top edge, where the rotate handle's line starts. */
export function getShapeTopMiddle(shape: ShapeInput): Point {
  const [topLeft, topRight] = getShapeTransformCorners(shape);
  return { x: (topLeft.x + topRight.x) / 2, y: (topLeft.y + topRight.y) / 2 };
}
