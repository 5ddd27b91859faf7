// The axis-aligned rectangle around a shape as drawn, for hit-testing,
// page growth and selection frames.
import { getShapeTransformCorners, getShapeVertexPoints } from './corners';
import { boxCenter, readShapeBox, type Point, type ShapeInput } from './points';

export interface ShapeBounds {
  x: number;
  y: number;
  width: number;
  height: number;
  /** The centre of the shape's box, which it turns about (not the centre of these bounds). */
  center: Point;
}

/**
 * Bounds of a polygon's corners, or of the whole box for every other type:
 * a line, arrow, ellipse or circle is bounded by its rotated box, not only
 * by the outline drawn in it.
 */
export function getShapeBounds(shape: ShapeInput): ShapeBounds {
  const corners = getShapeVertexPoints(shape);
  const points = corners.length > 0 ? corners : getShapeTransformCorners(shape);
  const xs = points.map((point) => point.x);
  const ys = points.map((point) => point.y);
  const left = Math.min(...xs);
  const top = Math.min(...ys);
  const center = boxCenter(readShapeBox(shape));
  return { x: left, y: top, width: Math.max(...xs) - left, height: Math.max(...ys) - top, center };
}
