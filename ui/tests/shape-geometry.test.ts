// Shape geometry: outlines as path text, corners, ends, frames and bounds.
import { describe, expect, test } from 'vitest';
import {
  STANDARD_SHAPES,
  baseShapePoints,
  defaultShapeVertexPoints,
  ellipsePath,
  formatPathNumber,
  getShapeBounds,
  getShapeLinePoints,
  getShapePathData,
  getShapeTransformCorners,
  getShapeVertexPoints,
  isVertexEditableShape,
  pathFromPoints,
  rotatePoint,
  toShapeLocalPoint,
  unrotatePoint,
  type Point,
  type ShapeInput,
} from '../src/board/shapes';

const box = (type: string, x: number, y: number, width: number, height: number, extra: object = {}): ShapeInput => ({
  id: 's',
  type,
  x,
  y,
  width,
  height,
  rotation: 0,
  color: '#1d1d1f',
  size: 2,
  ...extra,
});

const pairs = (points: Point[] | null) => points?.map(({ x, y }) => [x, y]) ?? null;

function expectPointsClose(actual: Point[], expected: [number, number][]) {
  expect(actual).toHaveLength(expected.length);
  actual.forEach((point, i) => {
    expect(point.x).toBeCloseTo(expected[i][0], 9);
    expect(point.y).toBeCloseTo(expected[i][1], 9);
  });
}

test('the eleven standard shapes, in popover order, with their labels', () => {
  expect(STANDARD_SHAPES.map(({ id, label }) => [id, label])).toEqual([
    ['line', '直线'],
    ['arrow', '箭头'],
    ['rect', '矩形'],
    ['square', '正方形'],
    ['ellipse', '椭圆'],
    ['circle', '圆'],
    ['triangle', '三角形'],
    ['rightTriangle', '直角三角形'],
    ['diamond', '菱形'],
    ['trapezoid', '梯形'],
    ['parallelogram', '平行四边形'],
  ]);
});

describe('worked examples', () => {
  test.each([
    ['a rect at (10, 20), 100 × 50', box('rect', 10, 20, 100, 50), 'M 10 20 L 110 20 L 110 70 L 10 70 Z'],
    ['a line without end points, bottom-left to top-right', box('line', 10, 20, 80, 60), 'M 10 80 L 90 20'],
    [
      'a horizontal arrow in a box 10 high: head 12 long',
      box('arrow', 0, 45, 100, 10, { startX: 0, startY: 50, endX: 100, endY: 50 }),
      'M 0 50 L 100 50 M 89.61 56 L 100 50 L 89.61 44',
    ],
    [
      'an arrow pointing straight down: both barbs above the tip',
      box('arrow', 0, 0, 8, 100, { startX: 0, startY: 0, endX: 0, endY: 100 }),
      'M 0 0 L 0 100 M -6 89.61 L 0 100 L 6 89.61',
    ],
    [
      'a horizontal arrow in a box 100 high: head 22 long',
      box('arrow', 0, 0, 200, 100, { startX: 0, startY: 50, endX: 100, endY: 50 }),
      'M 0 50 L 100 50 M 80.95 61 L 100 50 L 80.95 39',
    ],
    [
      'a horizontal arrow in a large box: head at most 28 long',
      box('arrow', 0, 0, 200, 200, { startX: 0, startY: 50, endX: 100, endY: 50 }),
      'M 0 50 L 100 50 M 75.75 64 L 100 50 L 75.75 36',
    ],
    ['a trapezoid 400 wide is inset by 56', box('trapezoid', 0, 0, 400, 100), 'M 56 0 L 344 0 L 400 100 L 0 100 Z'],
    ['a trapezoid 100 wide is inset by 20', box('trapezoid', 0, 0, 100, 100), 'M 20 0 L 80 0 L 100 100 L 0 100 Z'],
    ['a parallelogram 100 × 10 is inset by 12', box('parallelogram', 0, 0, 100, 10), 'M 12 0 L 100 0 L 88 10 L 0 10 Z'],
    ['a parallelogram 200 × 30 is inset by 16.5', box('parallelogram', 0, 0, 200, 30), 'M 16.5 0 L 200 0 L 183.5 30 L 0 30 Z'],
    ['a parallelogram 100 × 100 is inset by 22', box('parallelogram', 0, 0, 100, 100), 'M 22 0 L 100 0 L 78 100 L 0 100 Z'],
    [
      'a triangle with four stored vertices keeps its own corners',
      box('triangle', 0, 0, 100, 80, { vertices: [[1, 1], [2, 2], [3, 3], [4, 4]] }),
      'M 50 0 L 100 80 L 0 80 Z',
    ],
    [
      'a circle in a 100 × 60 box has radius 30 about the box centre',
      box('circle', 0, 0, 100, 60),
      'M 80 30 C 80 46.57 66.57 60 50 60 C 33.43 60 20 46.57 20 30 C 20 13.43 33.43 0 50 0 C 66.57 0 80 13.43 80 30 Z',
    ],
    ['an unknown type draws nothing', box('hexagon', 0, 0, 100, 60), ''],
  ])('%s', (_, shape, d) => {
    expect(getShapePathData(shape)).toBe(d);
  });

  test('a rect turned by π/2: corners, transform corners and bounds', () => {
    const rect = box('rect', 10, 20, 100, 50, { rotation: Math.PI / 2 });
    const corners: [number, number][] = [[85, -5], [85, 95], [35, 95], [35, -5]];
    expectPointsClose(getShapeVertexPoints(rect), corners);
    expectPointsClose(getShapeTransformCorners(rect), corners);
    const bounds = getShapeBounds(rect);
    expect(bounds.x).toBeCloseTo(35, 9);
    expect(bounds.y).toBeCloseTo(-5, 9);
    expect(bounds.width).toBeCloseTo(50, 9);
    expect(bounds.height).toBeCloseTo(100, 9);
    expect(bounds.center).toEqual({ x: 60, y: 45 });
    expect(getShapePathData(rect)).toBe('M 85 -5 L 85 95 L 35 95 L 35 -5 Z');
  });

  test('a line without end points: its end points are the box corners', () => {
    expect(pairs(getShapeLinePoints(box('line', 10, 20, 80, 60)))).toEqual([[10, 80], [90, 20]]);
  });

  test('an unknown type is bounded by its rotated box', () => {
    const shape = box('hexagon', 0, 0, 100, 60, { rotation: Math.PI / 2 });
    const bounds = getShapeBounds(shape);
    expect([bounds.x, bounds.y, bounds.width, bounds.height].map((v) => Math.round(v * 1e9) / 1e9)).toEqual([20, -20, 60, 100]);
    expect(getShapeVertexPoints(shape)).toEqual([]);
  });
});

describe('corners of each type', () => {
  // One box for every type: x 10, y 20, 100 × 50.
  test.each([
    ['rect', [[10, 20], [110, 20], [110, 70], [10, 70]], 'M 10 20 L 110 20 L 110 70 L 10 70 Z'],
    ['square', [[10, 20], [110, 20], [110, 70], [10, 70]], 'M 10 20 L 110 20 L 110 70 L 10 70 Z'],
    ['triangle', [[60, 20], [110, 70], [10, 70]], 'M 60 20 L 110 70 L 10 70 Z'],
    ['rightTriangle', [[10, 20], [10, 70], [110, 70]], 'M 10 20 L 10 70 L 110 70 Z'],
    ['diamond', [[60, 20], [110, 45], [60, 70], [10, 45]], 'M 60 20 L 110 45 L 60 70 L 10 45 Z'],
    ['trapezoid', [[30, 20], [90, 20], [110, 70], [10, 70]], 'M 30 20 L 90 20 L 110 70 L 10 70 Z'],
    ['parallelogram', [[32, 20], [110, 20], [88, 70], [10, 70]], 'M 32 20 L 110 20 L 88 70 L 10 70 Z'],
  ])('%s', (type, corners, d) => {
    const shape = box(type, 10, 20, 100, 50);
    expect(pairs(defaultShapeVertexPoints(shape))).toEqual(corners);
    expect(pairs(baseShapePoints(shape))).toEqual(corners);
    expect(pairs(getShapeVertexPoints(shape))).toEqual(corners);
    expect(isVertexEditableShape(shape)).toBe(true);
    expect(getShapePathData(shape)).toBe(d);
  });

  test.each(['line', 'arrow', 'ellipse', 'circle', 'hexagon'])('%s has no corners', (type) => {
    const shape = box(type, 10, 20, 100, 50, { vertices: [[0, 0], [1, 0], [1, 1], [0, 1]] });
    expect(defaultShapeVertexPoints(shape)).toBeNull();
    expect(baseShapePoints(shape)).toBeNull();
    expect(getShapeVertexPoints(shape)).toEqual([]);
    expect(isVertexEditableShape(shape)).toBe(false);
  });

  test('stored vertices of the right count replace the corners and turn with the shape', () => {
    const vertices = [[0, 0], [200, 10], [100, 60], [5, 50]];
    const square = box('square', 0, 0, 100, 50, { vertices });
    expect(pairs(baseShapePoints(square))).toEqual(vertices);
    expect(getShapePathData(square)).toBe('M 0 0 L 200 10 L 100 60 L 5 50 Z');
    const turned = box('square', 0, 0, 100, 50, { vertices, rotation: Math.PI });
    // Half a turn about (50, 25).
    expectPointsClose(getShapeVertexPoints(turned), [[100, 50], [-100, 40], [0, -10], [95, 0]]);
  });

  test('the transform corners are the box corners, also for types with corners of their own', () => {
    expect(pairs(getShapeTransformCorners(box('triangle', 10, 20, 100, 50)))).toEqual([[10, 20], [110, 20], [110, 70], [10, 70]]);
    expect(pairs(getShapeTransformCorners(box('ellipse', 10, 20, 100, 50)))).toEqual([[10, 20], [110, 20], [110, 70], [10, 70]]);
  });

  test('stored end points of a line turn about the box centre', () => {
    const line = box('line', 0, 0, 100, 100, { startX: 0, startY: 50, endX: 100, endY: 50, rotation: Math.PI / 2 });
    expectPointsClose(getShapeLinePoints(line), [[50, 0], [50, 100]]);
    expect(getShapePathData(line)).toBe('M 50 0 L 50 100');
  });
});

describe('ellipses and circles', () => {
  test('an ellipse is four cubic arcs through the ends of its axes', () => {
    expect(getShapePathData(box('ellipse', 0, 0, 200, 100))).toBe(
      'M 200 50 C 200 77.61 155.23 100 100 100 C 44.77 100 0 77.61 0 50 C 0 22.39 44.77 0 100 0 C 155.23 0 200 22.39 200 50 Z',
    );
  });

  test('the control points lie κ of the radius from the axis ends', () => {
    // Large radii show κ to more digits than two decimals would at small sizes.
    const d = ellipsePath({ x: 0, y: 0, width: 0, height: 0, rotation: 0 }, 1e6, 1e6);
    const numbers = d.split(' ').filter((token) => !/[A-Z]/.test(token)).map(Number);
    expect(numbers.slice(0, 6)).toEqual([1e6, 0, 1e6, 552284.75, 552284.75, 1e6]);
  });

  test('a turned ellipse turns every point about the box centre', () => {
    // A quarter turn about (100, 50): the right end of the long axis goes to the bottom.
    expect(getShapePathData(box('ellipse', 0, 0, 200, 100, { rotation: Math.PI / 2 }))).toBe(
      'M 100 150 C 72.39 150 50 105.23 50 50 C 50 -5.23 72.39 -50 100 -50 ' +
        'C 127.61 -50 150 -5.23 150 50 C 150 105.23 127.61 150 100 150 Z',
    );
  });

  test('a circle in a tall box keeps to its width', () => {
    expect(getShapePathData(box('circle', 10, 0, 40, 200))).toBe(
      getShapePathData(box('ellipse', 10, 80, 40, 40)),
    );
  });

  test('ellipses and circles are bounded by their whole box', () => {
    const bounds = getShapeBounds(box('circle', 0, 0, 100, 60));
    expect([bounds.x, bounds.y, bounds.width, bounds.height]).toEqual([0, 0, 100, 60]);
  });
});

describe('rotation', () => {
  test('a positive angle turns clockwise on screen (y points down)', () => {
    const turned = rotatePoint({ x: 10, y: 0 }, { x: 0, y: 0 }, Math.PI / 2);
    expect(turned.x).toBeCloseTo(0, 12);
    expect(turned.y).toBeCloseTo(10, 12);
  });

  test('an angle of 0 gives the point back exactly', () => {
    // Through the centre and back, 0.1 would come back as 0.09999999999999998.
    expect(rotatePoint({ x: 0.1, y: 1e-17 }, { x: 0.7, y: 1 }, 0)).toEqual({ x: 0.1, y: 1e-17 });
    expect(unrotatePoint({ x: 0.1, y: 1e-17 }, { x: 0.7, y: 1 }, 0)).toEqual({ x: 0.1, y: 1e-17 });
  });

  test.each([
    [{ x: 3, y: 4 }, { x: 0, y: 0 }, 0.3],
    [{ x: -120.5, y: 33.25 }, { x: 60, y: 45 }, -1],
    [{ x: 1000, y: -7 }, { x: 12.5, y: 900 }, Math.PI],
    [{ x: 0.001, y: 0.002 }, { x: -50, y: 20 }, 2 * Math.PI + 0.5],
    [{ x: 60, y: 45 }, { x: 60, y: 45 }, 1.234],
  ])('rotating %o about %o by %d and back gives the point', (point, centre, angle) => {
    const back = unrotatePoint(rotatePoint(point, centre, angle), centre, angle);
    expect(back.x).toBeCloseTo(point.x, 9);
    expect(back.y).toBeCloseTo(point.y, 9);
    // And the other way round.
    const again = rotatePoint(unrotatePoint(point, centre, angle), centre, angle);
    expect(again.x).toBeCloseTo(point.x, 9);
    expect(again.y).toBeCloseTo(point.y, 9);
  });

  test('a turn keeps the distance to the centre', () => {
    const turned = rotatePoint({ x: 13, y: 9 }, { x: 1, y: 4 }, 0.7);
    expect(Math.hypot(turned.x - 1, turned.y - 4)).toBeCloseTo(13, 12);
  });

  test('the local point of a drawn corner is the corner before rotation', () => {
    const shape = box('trapezoid', 10, 20, 100, 50, { rotation: 0.8 });
    const local = getShapeVertexPoints(shape).map((point) => toShapeLocalPoint(shape, point));
    expectPointsClose(local, [[30, 20], [90, 20], [110, 70], [10, 70]]);
  });
});

describe('bounds', () => {
  const S = Math.SQRT1_2 * 100; // half the diagonal of a 100 × 100 box

  test.each([
    // A triangle turned by 45° is bounded by its three corners...
    ['triangle', [50 - S, 50 - S / 2, 1.5 * S, 1.5 * S]],
    ['rightTriangle', [50 - S, 50 - S, S, 2 * S]],
    // ...box types by the whole turned box.
    ['ellipse', [50 - S, 50 - S, 2 * S, 2 * S]],
    ['line', [50 - S, 50 - S, 2 * S, 2 * S]],
    ['rect', [50 - S, 50 - S, 2 * S, 2 * S]],
  ])('%s in a 100 × 100 box turned by 45°', (type, [x, y, width, height]) => {
    const bounds = getShapeBounds(box(type, 0, 0, 100, 100, { rotation: Math.PI / 4 }));
    expect(bounds.x).toBeCloseTo(x, 9);
    expect(bounds.y).toBeCloseTo(y, 9);
    expect(bounds.width).toBeCloseTo(width, 9);
    expect(bounds.height).toBeCloseTo(height, 9);
    expect(bounds.center).toEqual({ x: 50, y: 50 });
  });

  test('a polygon whose corners were dragged out of its box is bounded by its corners', () => {
    const bounds = getShapeBounds(box('rect', 0, 0, 100, 50, { vertices: [[-20, 0], [200, 0], [100, 90], [0, 50]] }));
    expect([bounds.x, bounds.y, bounds.width, bounds.height]).toEqual([-20, 0, 220, 90]);
    expect(bounds.center).toEqual({ x: 50, y: 25 });
  });
});

describe('path text', () => {
  test.each([
    [12.5, '12.5'],
    [3, '3'],
    [89.60769515458674, '89.61'],
    [-6.000000000000002, '-6'],
    [0.005, '0.01'],
    [-1.5, '-1.5'],
    [-0.004, '0'],
    [-0.005, '0'],
    [-0, '0'],
    [NaN, '0'],
    [Infinity, '0'],
    [-Infinity, '0'],
  ])('%d prints as %s', (value, text) => {
    expect(formatPathNumber(value)).toBe(text);
  });

  test('points are turned about the box centre before printing; open and closed', () => {
    const turned = { x: 0, y: 0, width: 100, height: 100, rotation: Math.PI / 2 };
    expect(pathFromPoints([{ x: 100, y: 50 }, { x: 50, y: 50 }], false, turned)).toBe('M 50 100 L 50 50');
    expect(pathFromPoints([{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 0, y: 1 }], true, { x: 0, y: 0, width: 0, height: 0 })).toBe(
      'M 0 0 L 1 0 L 0 1 Z',
    );
    expect(pathFromPoints([], true, turned)).toBe('');
  });

  test('a shape just left of 0 prints 0, never -0', () => {
    expect(getShapePathData(box('rect', -0.004, -0.001, 10, 10))).toBe('M 0 0 L 10 0 L 10 10 L 0 10 Z');
  });
});
