// Shapes on a 2D canvas whose drawing space is in page units: PNG export and
// the recording scene paint them with the outline the vector layer shows.
import { isNonEmptyString, isNumber, isRecord } from '../../model/values';
import { getShapePathData } from './path';
import { readShapeBox, type ShapeBox, type ShapeInput } from './points';

/** Outline width of a shape whose record has no usable size. */
const DEFAULT_SHAPE_WIDTH = 2;

export interface ShapeStrokeStyle {
  color: string;
  width: number;
  lineCap: 'round';
  lineJoin: 'round';
}

/**
 * How a shape's outline is stroked: in its own colour, or the ink colour when
 * it has none; as wide as its size, or 2 when the size is missing, 0 or
 * unusable (a negative or endless width would leave the canvas's previous
 * one in force). Shapes have no fill and no opacity of their own.
 */
export function getShapeStrokeStyle(shape: ShapeInput, inkColor: string): ShapeStrokeStyle {
  const size = shape.size;
  return {
    color: isNonEmptyString(shape.color) ? shape.color : inkColor,
    width: isNumber(size) && size > 0 ? size : DEFAULT_SHAPE_WIDTH,
    lineCap: 'round',
    lineJoin: 'round',
  };
}

export interface PaintRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The parts of a 2D context the painter uses, so offscreen contexts and test doubles fit. */
export type ShapeCanvas = Pick<
  CanvasRenderingContext2D,
  'save' | 'restore' | 'stroke' | 'strokeStyle' | 'lineWidth' | 'lineCap' | 'lineJoin'
>;

/** Turns path text into something the context can stroke. */
export type PathMaker = (d: string) => Path2D;

const makePath2D: PathMaker = (d) => new Path2D(d);

/**
 * Whether the box grown by `margin` on every side overlaps or touches the
 * rectangle: every comparison is inclusive, so a shape ending exactly at the
 * rectangle's edge is still painted.
 */
function boxMeetsRect(box: ShapeBox, margin: number, rect: PaintRect): boolean {
  return (
    box.x - margin <= rect.x + rect.width &&
    box.x + box.width + margin >= rect.x &&
    box.y - margin <= rect.y + rect.height &&
    box.y + box.height + margin >= rect.y
  );
}

/**
 * Paints `shapes` in list order, later ones on top. With a rectangle only the
 * shapes whose unrotated box, grown by the outline width, meets it are
 * painted. Each outline is stroked in its own saved drawing state, so the
 * context's styles are as they were afterwards.
 */
export function drawShapes(
  context: ShapeCanvas,
  shapes: readonly ShapeInput[],
  rect: PaintRect | null | undefined,
  inkColor: string,
  makePath: PathMaker = makePath2D,
): void {
  if (!Array.isArray(shapes)) return;
  for (const shape of shapes) {
    if (!isRecord(shape)) continue;
    const style = getShapeStrokeStyle(shape, inkColor);
    if (rect && !boxMeetsRect(readShapeBox(shape), style.width, rect)) continue;
    const d = getShapePathData(shape);
    if (!d) continue;
    context.save();
    context.strokeStyle = style.color;
    context.lineWidth = style.width;
    context.lineCap = style.lineCap;
    context.lineJoin = style.lineJoin;
    context.stroke(makePath(d));
    context.restore();
  }
}
