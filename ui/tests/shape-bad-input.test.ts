// Shape records as they may come out of storage: fields missing, of the wrong
// kind or endless. The geometry reads them with fixed fallbacks and never throws.
import { describe, expect, test } from 'vitest';
import {
  STANDARD_SHAPES,
  baseShapePoints,
  defaultShapeVertexPoints,
  drawShapes,
  getShapeBounds,
  getShapeLinePoints,
  getShapePathData,
  getShapeStrokeStyle,
  getShapeTransformCorners,
  getShapeVertexPoints,
  isVertexEditableShape,
  toShapeLocalPoint,
  type ShapeCanvas,
  type ShapeInput,
} from '../src/board/shapes';

const UNIT_RECT = 'M 0 0 L 10 0 L 10 10 L 0 10 Z';
/** A 10 × 10 box at the origin with the given fields. */
const rect = (fields: object): ShapeInput => ({ type: 'rect', width: 10, height: 10, ...fields });
const line = (fields: object): ShapeInput => ({ type: 'line', width: 10, height: 10, ...fields });

describe('fallbacks', () => {
  test.each<[string, ShapeInput, string]>([
    ['x and y missing count as 0', { type: 'rect', width: 10, height: 10 }, UNIT_RECT],
    ['NaN x and y count as 0', { type: 'rect', x: NaN, y: NaN, width: 10, height: 10 }, UNIT_RECT],
    ['endless x and y count as 0', { type: 'rect', x: Infinity, y: -Infinity, width: 10, height: 10 }, UNIT_RECT],
    ['numbers written as text count as 0', { type: 'rect', x: '5', y: '7', width: 10, height: 10 }, UNIT_RECT],
    ['null and true count as 0', { type: 'rect', x: null, y: true, width: 10, height: 10 }, UNIT_RECT],
    ['a NaN rotation counts as 0', { type: 'rect', width: 10, height: 10, rotation: NaN }, UNIT_RECT],
    ['an endless rotation counts as 0', { type: 'rect', width: 10, height: 10, rotation: Infinity }, UNIT_RECT],
    ['a rotation as text counts as 0', { type: 'rect', width: 10, height: 10, rotation: '1.5' }, UNIT_RECT],
    ['a negative size is 0', { type: 'rect', x: 5, y: 5, width: -10, height: -4 }, 'M 5 5 L 5 5 L 5 5 L 5 5 Z'],
    ['a missing or endless size is 0', { type: 'rect', x: 5, y: 5, height: Infinity }, 'M 5 5 L 5 5 L 5 5 L 5 5 Z'],
    [
      'a zero-size ellipse collapses onto its centre',
      { type: 'ellipse', x: 3, y: 4, width: 0, height: 0 },
      'M 3 4 C 3 4 3 4 3 4 C 3 4 3 4 3 4 C 3 4 3 4 3 4 C 3 4 3 4 3 4 Z',
    ],
    [
      'a zero-size circle collapses onto its centre',
      { type: 'circle', x: 3, y: 4, width: 0, height: 9 },
      'M 3 8.5 C 3 8.5 3 8.5 3 8.5 C 3 8.5 3 8.5 3 8.5 C 3 8.5 3 8.5 3 8.5 C 3 8.5 3 8.5 3 8.5 Z',
    ],
    [
      'a zero-length arrow points right',
      { type: 'arrow', startX: 0, startY: 0, endX: 0, endY: 0 },
      'M 0 0 L 0 0 M -10.39 6 L 0 0 L -10.39 -6',
    ],
    ['a line whose start x is text uses the box corners', line({ startX: '2', startY: 3 }), 'M 0 10 L 10 0'],
    ['a line with an endless end x uses the box corner', line({ startX: 2, startY: 3, endX: Infinity, endY: 1 }), 'M 2 3 L 10 0'],
    ['a stored start whose y is not a number starts at y 0', line({ startX: 2, startY: 'x', endX: 8, endY: 9 }), 'M 2 0 L 8 9'],
    ['vertices of the wrong length are ignored', rect({ vertices: [[1, 1], [2, 2], [3, 3]] }), UNIT_RECT],
    ['vertices that are not a list are ignored', rect({ vertices: { 0: [1, 1], length: 4 } }), UNIT_RECT],
    ['vertices holding other than [x, y] lists are ignored', rect({ vertices: [[1, 1], null, { x: 3, y: 3 }, [4, 4]] }), UNIT_RECT],
    [
      'a stored coordinate that is not a number is 0',
      { type: 'triangle', width: 10, height: 10, vertices: [[5, 'a'], [NaN, 10], [Infinity, 10]] },
      'M 5 0 L 0 10 L 0 10 Z',
    ],
    ['an unknown type draws nothing', { type: 'hexagon', width: 10, height: 10 }, ''],
    ['a type that is not text draws nothing', { type: 3, width: 10, height: 10 }, ''],
    ['a missing type draws nothing', { width: 10, height: 10 }, ''],
    ['a type named like an object property draws nothing', { type: 'constructor', width: 10, height: 10 }, ''],
    ['the prototype field as type draws nothing', { type: '__proto__', width: 10, height: 10 }, ''],
    ['type names are case-sensitive', { type: 'Rect', width: 10, height: 10 }, ''],
  ])('%s', (_, shape, d) => {
    expect(getShapePathData(shape)).toBe(d);
  });

  test('an unknown type has no corners and is bounded by its box', () => {
    const shape = { type: 'hexagon', x: 1, y: 2, width: 10, height: 20 };
    expect(defaultShapeVertexPoints(shape)).toBeNull();
    expect(baseShapePoints(shape)).toBeNull();
    expect(getShapeVertexPoints(shape)).toEqual([]);
    expect(isVertexEditableShape(shape)).toBe(false);
    expect(getShapeBounds(shape)).toEqual({ x: 1, y: 2, width: 10, height: 20, center: { x: 6, y: 12 } });
  });

  test('an empty record is a zero-size box at the origin', () => {
    expect(getShapeBounds({})).toEqual({ x: 0, y: 0, width: 0, height: 0, center: { x: 0, y: 0 } });
    expect(getShapeTransformCorners({})).toEqual([{ x: 0, y: 0 }, { x: 0, y: 0 }, { x: 0, y: 0 }, { x: 0, y: 0 }]);
    expect(getShapeLinePoints({})).toEqual([{ x: 0, y: 0 }, { x: 0, y: 0 }]);
    expect(toShapeLocalPoint({}, { x: 3, y: 4 })).toEqual({ x: 3, y: 4 });
  });

  test.each<[string, ShapeInput, string, number]>([
    ['its own colour and size', { color: '#ff0000', size: 5 }, '#ff0000', 5],
    ['no colour or size', {}, '#123456', 2],
    ['an empty colour and a size of 0', { color: '', size: 0 }, '#123456', 2],
    ['a colour that is not text, a NaN size', { color: 12, size: NaN }, '#123456', 2],
    ['a negative size', { size: -3 }, '#123456', 2],
    ['an endless size', { size: Infinity }, '#123456', 2],
    ['a size as text', { size: '4' }, '#123456', 2],
    ['a fractional size', { size: 0.5 }, '#123456', 0.5],
  ])('outline style with %s', (_, shape, color, width) => {
    expect(getShapeStrokeStyle(shape, '#123456')).toEqual({ color, width, lineCap: 'round', lineJoin: 'round' });
  });
});

describe('nothing throws, nothing unprintable is printed', () => {
  const BAD_VALUES: unknown[] = [undefined, null, NaN, Infinity, -Infinity, '12', '', true, {}, [], [1, 2], -5, 1e308, -0];
  const FIELDS = ['x', 'y', 'width', 'height', 'rotation', 'size', 'color', 'vertices', 'startX', 'startY', 'endX', 'endY'];
  const TYPES = [...STANDARD_SHAPES.map((shape) => shape.id), 'hexagon', ''];
  const GOOD = {
    x: 10,
    y: 20,
    width: 100,
    height: 50,
    rotation: 0.4,
    color: '#000000',
    size: 3,
    startX: 10,
    startY: 70,
    endX: 110,
    endY: 20,
  };
  // Commands, and numbers in JavaScript's own form (very large ones in exponent form).
  const TOKEN = /^([MLCZ]|-?\d+(\.\d+)?(e[+-]\d+)?)$/;

  const records: ShapeInput[] = [];
  for (const type of TYPES) {
    for (const field of FIELDS) {
      for (const value of BAD_VALUES) records.push({ ...GOOD, type, [field]: value });
    }
  }

  test(`${records.length} damaged records`, () => {
    const canvas: ShapeCanvas = {
      save() {},
      restore() {},
      stroke() {},
      strokeStyle: '',
      lineWidth: 1,
      lineCap: 'butt',
      lineJoin: 'miter',
    };
    for (const shape of records) {
      const d = getShapePathData(shape);
      for (const token of d.split(' ').filter(Boolean)) expect(token, JSON.stringify(shape)).toMatch(TOKEN);
      getShapeBounds(shape);
      getShapeVertexPoints(shape);
      getShapeTransformCorners(shape);
      getShapeLinePoints(shape);
      isVertexEditableShape(shape);
      toShapeLocalPoint(shape, { x: 1, y: 2 });
      drawShapes(canvas, [shape], { x: 0, y: 0, width: 100, height: 100 }, '#000000', (text) => text as unknown as Path2D);
    }
  });

  test('a list with entries that are not records paints the records among them', () => {
    const stroked: unknown[] = [];
    const canvas = {
      save() {},
      restore() {},
      stroke: (path: unknown) => stroked.push(path),
      strokeStyle: '',
      lineWidth: 1,
      lineCap: 'butt',
      lineJoin: 'miter',
    };
    const shapes = [null, 7, 'rect', [], { type: 'rect', width: 10, height: 10 }] as unknown as ShapeInput[];
    drawShapes(canvas as unknown as ShapeCanvas, shapes, undefined, '#000000', (text) => text as unknown as Path2D);
    expect(stroked).toEqual([UNIT_RECT]);
  });
});
