// The box a shape drag spans and the record it becomes.
import { describe, expect, it } from 'vitest';
import { getShapePathData } from '../src/board/shapes';
import { getShapeRectFromGesture, isLargeEnough, shapeFromDrag } from '../src/tools/shape/shape-draw';

describe('drawing a shape', () => {
  it.each([
    ['rect', { x: 100, y: 100 }, { x: 40, y: 130 }, { x: 40, y: 100, width: 60, height: 30 }],
    ['square', { x: 100, y: 100 }, { x: 40, y: 130 }, { x: 40, y: 100, width: 60, height: 60 }],
    ['circle', { x: 100, y: 100 }, { x: 40, y: 130 }, { x: 40, y: 100, width: 60, height: 60 }],
    ['square', { x: 100, y: 100 }, { x: 300, y: 105 }, { x: 100, y: 100, width: 200, height: 200 }],
    ['line', { x: 100, y: 100 }, { x: 300, y: 105 }, { x: 100, y: 100, width: 200, height: 5 }],
    ['square', { x: 100, y: 100 }, { x: 90, y: 20 }, { x: 20, y: 20, width: 80, height: 80 }],
  ])('a %s dragged from %o to %o spans %o', (type, start, end, box) => {
    expect(getShapeRectFromGesture(type, start, end)).toEqual(box);
  });

  it.each([
    [{ width: 200, height: 5 }, false],
    [{ width: 7.9, height: 100 }, false],
    [{ width: 8, height: 8 }, true],
  ])('a box of %o is large enough: %s', (size, large) => {
    expect(isLargeEnough({ x: 0, y: 0, ...size })).toBe(large);
  });

  it('a circle dragged as a 60-wide square is drawn with radius 30', () => {
    const circle = shapeFromDrag('circle', { x: 100, y: 100 }, { x: 40, y: 130 }, '#111', 2, 'c');
    expect(getShapePathData(circle)).toMatch(/^M 100 130 C /);
  });

  it('a line keeps its end points in the order drawn; a triangle its three corners', () => {
    const line = shapeFromDrag('line', { x: 10, y: 80 }, { x: 90, y: 20 }, '#111', 3, 'l');
    expect(line).toEqual({ id: 'l', type: 'line', x: 10, y: 20, width: 80, height: 60, rotation: 0, color: '#111', size: 3, startX: 10, startY: 80, endX: 90, endY: 20 });
    expect(getShapePathData(line)).toBe('M 10 80 L 90 20');
    const triangle = shapeFromDrag('triangle', { x: 0, y: 0 }, { x: 100, y: 50 }, '#111', 2, 't');
    expect(triangle.vertices).toEqual([[50, 0], [100, 50], [0, 50]]);
  });
});
