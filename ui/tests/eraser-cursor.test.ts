import { describe, expect, it } from 'vitest';
import { ERASER_REACH, eraserCursor, eraserCursorDiameter } from '../src/tools/eraser/eraser-cursor';

describe('the eraser cursor', () => {
  it.each([
    // size, pixels per unit → diameter
    [24, 1, 34],
    [24, 2, 67],
    [10, 1.5, 21],
    [1, 1, 8],
    [24, 5, 120],
    [24, Number.NaN, 34],
  ])('is %i units at %d px per unit → %i px wide', (size, scale, diameter) => {
    expect(eraserCursorDiameter(size, scale)).toBe(diameter);
  });

  it('draws a circle of that diameter with its hot spot at the centre', () => {
    const cursor = eraserCursor(24, 2);
    const svg = decodeURIComponent(cursor.slice(cursor.indexOf(',') + 1, cursor.indexOf('")')));
    const radii = [...svg.matchAll(/ r="([\d.]+)"/g)].map((m) => Number(m[1]));
    expect(radii).toEqual([67 / 2, 67 / 2]);
    expect(cursor.endsWith('") 36 36, cell')).toBe(true);
    expect(2 * ERASER_REACH * 24 * 2).toBeCloseTo(67.2, 5);
  });
});
