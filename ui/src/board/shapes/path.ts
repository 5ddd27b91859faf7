// Shape outlines as SVG path text. The same text draws the vector layer on
// screen and, through Path2D, the canvases of export and recording, so the
// two cannot disagree; two decimals keep it short without a visible step.
import { baseShapePoints, shapeLineEnds } from './corners';
import { boxCenter, readShapeBox, readShapeType, rotateInBox, type Point, type ShapeBox, type ShapeInput } from './points';

/** Control-point distance of a cubic Bézier quarter circle, as a share of the radius. */
const KAPPA = 0.5522847498;

/** A coordinate for path text: two decimals at most, no trailing zeros, never "-0"; 0 when not finite. */
export function formatPathNumber(value: number): string {
  if (!Number.isFinite(value)) return '0';
  const scaled = value * 100;
  // Math.round gives -0 for small negatives, which String prints as "0".
  return String(Number.isFinite(scaled) ? Math.round(scaled) / 100 : value);
}

const printPoint = ({ x, y }: Point): string => `${formatPathNumber(x)} ${formatPathNumber(y)}`;

/** Unrotated points of a shape's frame as a path through them, turned by the box's rotation. */
export function pathFromPoints(points: readonly Point[], closed: boolean, box: ShapeInput): string {
  if (points.length === 0) return '';
  const frame = readShapeBox(box);
  const parts = points.map((point, i) => `${i === 0 ? 'M' : 'L'} ${printPoint(rotateInBox(point, frame))}`);
  if (closed) parts.push('Z');
  return parts.join(' ');
}

/** The ellipse with radii `rx` and `ry` about the box centre, as four cubic arcs, turned by the box's rotation. */
export function ellipsePath(box: ShapeInput, rx: number, ry: number): string {
  const frame = readShapeBox(box);
  const { x: cx, y: cy } = boxCenter(frame);
  const kx = rx * KAPPA;
  const ky = ry * KAPPA;
  const arcs: Point[][] = [
    [{ x: cx + rx, y: cy + ky }, { x: cx + kx, y: cy + ry }, { x: cx, y: cy + ry }],
    [{ x: cx - kx, y: cy + ry }, { x: cx - rx, y: cy + ky }, { x: cx - rx, y: cy }],
    [{ x: cx - rx, y: cy - ky }, { x: cx - kx, y: cy - ry }, { x: cx, y: cy - ry }],
    [{ x: cx + kx, y: cy - ry }, { x: cx + rx, y: cy - ky }, { x: cx + rx, y: cy }],
  ];
  const print = (point: Point): string => printPoint(rotateInBox(point, frame));
  const segments = arcs.map((arc) => `C ${arc.map(print).join(' ')}`);
  return `M ${print({ x: cx + rx, y: cy })} ${segments.join(' ')} Z`;
}

/** The shaft and the open head, whose barbs sit 30° to either side of the shaft behind the tip. */
function arrowPath(shape: ShapeInput, box: ShapeBox): string {
  const [start, end] = shapeLineEnds(shape);
  const angle = Math.atan2(end.y - start.y, end.x - start.x);
  // The head grows with the box but stays between 12 and 28 units long.
  const head = Math.min(28, Math.max(12, 0.22 * Math.min(box.width, box.height)));
  const barb = (turn: number): Point => ({
    x: end.x - head * Math.cos(angle + turn),
    y: end.y - head * Math.sin(angle + turn),
  });
  const shaft = pathFromPoints([start, end], false, box);
  const arrowhead = pathFromPoints([barb(-Math.PI / 6), end, barb(Math.PI / 6)], false, box);
  return `${shaft} ${arrowhead}`;
}

/** A circle keeps to the shorter side of its box, centred in it. */
function circlePath(box: ShapeBox): string {
  const radius = Math.min(box.width, box.height) / 2;
  const { x: cx, y: cy } = boxCenter(box);
  const square = { x: cx - radius, y: cy - radius, width: 2 * radius, height: 2 * radius, rotation: box.rotation };
  return ellipsePath(square, radius, radius);
}

/** The outline of a shape as path text; "" for a type the board does not know. */
export function getShapePathData(shape: ShapeInput): string {
  const box = readShapeBox(shape);
  switch (readShapeType(shape)) {
    case 'line':
      return pathFromPoints(shapeLineEnds(shape), false, box);
    case 'arrow':
      return arrowPath(shape, box);
    case 'ellipse':
      return ellipsePath(box, box.width / 2, box.height / 2);
    case 'circle':
      return circlePath(box);
    default: {
      const corners = baseShapePoints(shape);
      return corners ? pathFromPoints(corners, true, box) : '';
    }
  }
}
