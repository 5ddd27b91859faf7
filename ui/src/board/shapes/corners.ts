// The points a shape is made of: the corners of the polygon types, the box
// corners every shape scales by, and the two ends of lines and arrows.
import { isNumber } from '../../model/values';
import { readCoordinate, readShapeBox, readShapeType, rotateInBox, type Point, type ShapeBox, type ShapeInput } from './points';

type CornerRule = (box: ShapeBox) => Point[];

function boxCorners({ x, y, width, height }: ShapeBox): Point[] {
  const r = x + width;
  const b = y + height;
  return [{ x, y }, { x: r, y }, { x: r, y: b }, { x, y: b }];
}

/**
 * The corners each polygon type starts with, before rotation. A Map rather
 * than an object: a stored type such as "constructor" must find nothing.
 */
const DEFAULT_CORNERS = new Map<string, CornerRule>([
  ['rect', boxCorners],
  ['square', boxCorners],
  ['triangle', ({ x, y, width: w, height: h }) => [{ x: x + w / 2, y }, { x: x + w, y: y + h }, { x, y: y + h }]],
  ['rightTriangle', ({ x, y, width: w, height: h }) => [{ x, y }, { x, y: y + h }, { x: x + w, y: y + h }]],
  [
    'diamond',
    ({ x, y, width: w, height: h }) => {
      const mx = x + w / 2;
      const my = y + h / 2;
      return [{ x: mx, y }, { x: x + w, y: my }, { x: mx, y: y + h }, { x, y: my }];
    },
  ],
  [
    'trapezoid',
    ({ x, y, width: w, height: h }) => {
      // The top side is shorter, but no more than 56 units in from either end.
      const q = Math.min(0.2 * w, 56);
      return [{ x: x + q, y }, { x: x + w - q, y }, { x: x + w, y: y + h }, { x, y: y + h }];
    },
  ],
  [
    'parallelogram',
    ({ x, y, width: w, height: h }) => {
      // Leans right; a flat one still leans visibly, a narrow one never folds over.
      const q = Math.min(0.22 * w, Math.max(12, 0.55 * h));
      return [{ x: x + q, y }, { x: x + w, y }, { x: x + w - q, y: y + h }, { x, y: y + h }];
    },
  ],
]);

/** The type's own corners before rotation; null for line, arrow, ellipse, circle and unknown types. */
export function defaultShapeVertexPoints(shape: ShapeInput): Point[] | null {
  const rule = DEFAULT_CORNERS.get(readShapeType(shape));
  return rule ? rule(readShapeBox(shape)) : null;
}

/** Stored corners as points, or null unless `count` of them are all [x, y] lists. */
function storedVertices(vertices: unknown, count: number): Point[] | null {
  if (!Array.isArray(vertices) || vertices.length !== count) return null;
  if (!vertices.every((entry) => Array.isArray(entry))) return null;
  return (vertices as unknown[][]).map((entry) => ({ x: readCoordinate(entry[0]), y: readCoordinate(entry[1]) }));
}

/**
 * The corners before rotation: the stored `vertices` once a corner has been
 * dragged (only when there are exactly as many as the type has corners),
 * else the type's own. Null for types without corners.
 */
export function baseShapePoints(shape: ShapeInput): Point[] | null {
  const defaults = defaultShapeVertexPoints(shape);
  if (!defaults) return null;
  return storedVertices(shape.vertices, defaults.length) ?? defaults;
}

/** Whether the corners can be dragged one by one: true for the polygon types. */
export function isVertexEditableShape(shape: ShapeInput): boolean {
  return (baseShapePoints(shape)?.length ?? 0) >= 3;
}

/** The corners as drawn; empty for types without corners. */
export function getShapeVertexPoints(shape: ShapeInput): Point[] {
  const box = readShapeBox(shape);
  return (baseShapePoints(shape) ?? []).map((point) => rotateInBox(point, box));
}

/** The box corners as drawn: top-left, top-right, bottom-right, bottom-left. */
export function getShapeTransformCorners(shape: ShapeInput): Point[] {
  const box = readShapeBox(shape);
  return boxCorners(box).map((point) => rotateInBox(point, box));
}

/**
 * Start and end of a line or arrow before rotation. A record without stored
 * ends runs from the box's bottom-left to its top-right corner.
 */
export function shapeLineEnds(shape: ShapeInput): [Point, Point] {
  const { x, y, width, height } = readShapeBox(shape);
  const start = isNumber(shape.startX) ? { x: shape.startX, y: readCoordinate(shape.startY) } : { x, y: y + height };
  const end = isNumber(shape.endX) ? { x: shape.endX, y: readCoordinate(shape.endY) } : { x: x + width, y };
  return [start, end];
}

/** Start and end of a line or arrow as drawn. */
export function getShapeLinePoints(shape: ShapeInput): [Point, Point] {
  const box = readShapeBox(shape);
  const [start, end] = shapeLineEnds(shape);
  return [rotateInBox(start, box), rotateInBox(end, box)];
}
