// The scale a laid-out document page is photographed at: as fine as the
// highest scale allows, unless the raster would pass the edge or pixel cap.
import { describe, expect, test } from 'vitest';
import {
  DOCUMENT_IMPORT_SCALE,
  MAX_RASTER_EDGE,
  MAX_RASTER_PIXELS,
  getPageRasterScale,
} from '../src/import/word/raster-scale';

describe('getPageRasterScale', () => {
  test.each([
    // name, CSS width, CSS height, highest scale, scale, raster width, raster height
    ['A4 at the highest scale', 794, 1123, 4, 4, 3176, 4492],
    ['Letter at the highest scale', 816, 1056, 4, 4, 3264, 4224],
    ['a lower highest scale is kept', 794, 1123, 2, 2, 1588, 2246],
    // 3000 × 400: the edge allows 2 (6000 px); the pixel cap would allow √15 ≈ 3.87.
    ['a long banner is capped by the 6000 px edge', 3000, 400, 4, 2, 6000, 800],
    // 1600 × 1600: the edge allows 3.75; the pixel cap allows √(18e6 / 2.56e6) ≈ 2.652.
    ['a large square page is capped by 18 million pixels', 1600, 1600, 4, Math.sqrt(18e6 / 2.56e6), 4243, 4243],
    ['A3 landscape is capped by 18 million pixels', 1587, 1123, 4, Math.sqrt(18e6 / (1587 * 1123)), 5044, 3569],
    ['a zero size counts as one pixel', 0, 0, 4, 4, 4, 4],
  ])('%s', (_name, width, height, highest, scale, rasterWidth, rasterHeight) => {
    const actual = getPageRasterScale(width, height, highest);
    expect(actual).toBeCloseTo(scale, 9);
    const w = Math.max(1, width) * actual;
    const h = Math.max(1, height) * actual;
    expect(Math.round(w)).toBe(rasterWidth);
    expect(Math.round(h)).toBe(rasterHeight);
    expect(Math.max(w, h)).toBeLessThanOrEqual(MAX_RASTER_EDGE + 1e-6);
    expect(w * h).toBeLessThanOrEqual(MAX_RASTER_PIXELS * (1 + 1e-9));
  });

  test('the highest scale defaults to the document import scale', () => {
    expect(DOCUMENT_IMPORT_SCALE).toBe(4);
    expect(getPageRasterScale(794, 1123)).toBe(4);
  });
});
