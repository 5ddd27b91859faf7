// Painting shapes on a canvas for PNG export and the recording scene.
import { describe, expect, test } from 'vitest';
import { drawShapes, type PaintRect, type ShapeCanvas, type ShapeInput } from '../src/board/shapes';

type Call = [string, ...unknown[]];

/** A stand-in for a 2D context that records each call and each stroke with the styles then in force. */
function recordingContext() {
  const calls: Call[] = [];
  const stack: [unknown, unknown, unknown, unknown][] = [];
  const ctx = {
    strokeStyle: '#000000' as unknown,
    lineWidth: 1 as unknown,
    lineCap: 'butt' as unknown,
    lineJoin: 'miter' as unknown,
    save() {
      stack.push([ctx.strokeStyle, ctx.lineWidth, ctx.lineCap, ctx.lineJoin]);
      calls.push(['save']);
    },
    restore() {
      const top = stack.pop();
      if (top) [ctx.strokeStyle, ctx.lineWidth, ctx.lineCap, ctx.lineJoin] = top;
      calls.push(['restore']);
    },
    stroke(path: unknown) {
      calls.push(['stroke', (path as { d: string }).d, ctx.strokeStyle, ctx.lineWidth, ctx.lineCap, ctx.lineJoin]);
    },
  };
  return { ctx: ctx as unknown as ShapeCanvas, calls, state: ctx };
}

/** Stands in for Path2D, which Node lacks: keeps the text it was made from. */
const textPath = (d: string) => ({ d }) as unknown as Path2D;

const strokes = (calls: Call[]) => calls.filter((call) => call[0] === 'stroke').map((call) => call[1]);

function paint(shapes: ShapeInput[], rect?: PaintRect | null) {
  const recording = recordingContext();
  drawShapes(recording.ctx, shapes, rect, '#1d1d1f', textPath);
  return recording;
}

describe('painting', () => {
  test('outlines in list order, each in its own saved state and stroke style', () => {
    const { calls, state } = paint([
      { type: 'rect', x: 0, y: 0, width: 10, height: 10, color: '#e53935', size: 4 },
      { type: 'hexagon', x: 0, y: 0, width: 10, height: 10, color: '#00ff00', size: 9 },
      { type: 'line', x: 0, y: 0, width: 20, height: 10, size: 0 },
      { type: 'rightTriangle', x: 5, y: 5, width: 10, height: 10, color: '#0000ff' },
    ]);
    expect(calls).toEqual([
      ['save'],
      ['stroke', 'M 0 0 L 10 0 L 10 10 L 0 10 Z', '#e53935', 4, 'round', 'round'],
      ['restore'],
      // The unknown type draws nothing and touches nothing.
      ['save'],
      ['stroke', 'M 0 10 L 20 0', '#1d1d1f', 2, 'round', 'round'],
      ['restore'],
      ['save'],
      ['stroke', 'M 5 5 L 5 15 L 15 15 Z', '#0000ff', 2, 'round', 'round'],
      ['restore'],
    ]);
    // The context's own styles are back as they were.
    expect([state.strokeStyle, state.lineWidth, state.lineCap, state.lineJoin]).toEqual(['#000000', 1, 'butt', 'miter']);
  });

  test('a rotated shape is stroked along its rotated outline', () => {
    const { calls } = paint([{ type: 'rect', x: 10, y: 20, width: 100, height: 50, rotation: Math.PI / 2 }]);
    expect(strokes(calls)).toEqual(['M 85 -5 L 85 95 L 35 95 L 35 -5 Z']);
  });

  test('an empty list paints nothing', () => {
    expect(paint([]).calls).toEqual([]);
  });
});

describe('the rectangle', () => {
  const RECT: PaintRect = { x: 0, y: 0, width: 100, height: 100 };
  /** A 20 × 20 square at (x, y) with the given outline width. */
  const square = (x: number, y: number, size?: number): ShapeInput => ({ type: 'square', x, y, width: 20, height: 20, size });

  test.each<[string, ShapeInput, boolean]>([
    ['inside', square(40, 40), true],
    ['overlapping the right edge', square(90, 40), true],
    ['grown by its width 10, touching the right edge', square(110, 40, 10), true],
    ['grown by its width 10, just past the right edge', square(110.01, 40, 10), false],
    ['with the default width 2, touching the bottom edge', square(40, 102), true],
    ['with the default width 2, just below the bottom edge', square(40, 102.5), false],
    ['with a width of 0 (counted as 2), touching the left edge', square(-22, 40, 0), true],
    ['ending just left of the left edge', square(-22.5, 40), false],
    ['touching the top-left corner diagonally', square(-22, -22), true],
    ['above the top edge', square(40, -30), false],
    ['wider than the rectangle, crossing it', { type: 'rect', x: -500, y: 50, width: 1000, height: 1, size: 2 }, true],
  ])('a shape %s: painted %s', (_, shape, painted) => {
    expect(strokes(paint([shape], RECT).calls)).toHaveLength(painted ? 1 : 0);
  });

  test('the test takes the unrotated box, not the rotated outline', () => {
    // 200 × 10, turned a quarter about its centre: the outline stands 10 wide and 200 tall.
    const turned = (x: number, y: number): ShapeInput =>
      ({ type: 'rect', x, y, width: 200, height: 10, rotation: Math.PI / 2, size: 2 });
    // Box above the rectangle (y −65 … −55); the outline reaches down into it (x 45 … 55, y −160 … 40).
    expect(strokes(paint([turned(-50, -65)], RECT).calls)).toHaveLength(0);
    // Box crossing the right edge (x 90 … 290); the outline stands right of it (x 185 … 195).
    expect(strokes(paint([turned(90, 45)], RECT).calls)).toHaveLength(1);
  });

  test('without a rectangle every shape is painted, in order', () => {
    const shapes = [square(-1000, 0), square(40, 40), square(5000, 5000)];
    expect(strokes(paint(shapes, undefined).calls)).toHaveLength(3);
    expect(strokes(paint(shapes, null).calls)).toEqual(strokes(paint(shapes).calls));
    expect(strokes(paint(shapes, RECT).calls)).toEqual(['M 40 40 L 60 40 L 60 60 L 40 60 Z']);
  });
});
