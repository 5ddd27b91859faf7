// A shape's frame: its box as read from the record, and the turn between
// page points and the shape's unrotated frame. Stored shapes may hold
// anything in their fields, so every read here has a fallback and no
// function changes the record.
import { numberOr } from '../../model/values';

export interface Point {
  x: number;
  y: number;
}

/**
 * What the geometry reads a shape from: any record. A `ShapeRecord` is one,
 * and so is a provisional shape built while dragging.
 */
export type ShapeInput = Readonly<Record<string, unknown>>;

/** A shape's box before rotation, every field a finite number and the size at least 0. */
export type ShapeBox = {
  x: number;
  y: number;
  width: number;
  height: number;
  /** Radians about the box centre; positive turns clockwise on screen. */
  rotation: number;
};

/** A field as a coordinate: a finite number, else 0. */
export const readCoordinate = (value: unknown): number => numberOr(value, 0);

export function readShapeBox(shape: ShapeInput): ShapeBox {
  return {
    x: readCoordinate(shape.x),
    y: readCoordinate(shape.y),
    width: Math.max(0, readCoordinate(shape.width)),
    height: Math.max(0, readCoordinate(shape.height)),
    rotation: readCoordinate(shape.rotation),
  };
}

export const boxCenter = (box: ShapeBox): Point => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });

/** The shape's type, or "" when the record has none that can be one. */
export const readShapeType = (shape: ShapeInput): string => (typeof shape.type === 'string' ? shape.type : '');

/**
 * `point` turned by `angle` radians about `centre`. An angle of 0 gives the
 * point back exactly: going through the centre and back could move it by a
 * rounding error, and unrotated shapes are the common case.
 */
export function rotatePoint(point: Point, centre: Point, angle: number): Point {
  if (angle === 0) return { x: point.x, y: point.y };
  const dx = point.x - centre.x;
  const dy = point.y - centre.y;
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  return { x: centre.x + dx * cos - dy * sin, y: centre.y + dx * sin + dy * cos };
}

/** The inverse of `rotatePoint`. */
export function unrotatePoint(point: Point, centre: Point, angle: number): Point {
  if (angle === 0) return { x: point.x, y: point.y };
  const dx = point.x - centre.x;
  const dy = point.y - centre.y;
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  return { x: centre.x + dx * cos + dy * sin, y: centre.y - dx * sin + dy * cos };
}

/** A point of the unrotated frame as drawn: turned by the box's rotation about its centre. */
export const rotateInBox = (point: Point, box: ShapeBox): Point => rotatePoint(point, boxCenter(box), box.rotation);

/** Where a page point lies in the shape's unrotated frame. */
export function toShapeLocalPoint(shape: ShapeInput, point: Point): Point {
  const box = readShapeBox(shape);
  return unrotatePoint(point, boxCenter(box), box.rotation);
}
