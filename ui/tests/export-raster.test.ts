import { describe, expect, test } from 'vitest';
import {
  MAX_RASTER_EDGE,
  MAX_RASTER_PIXELS,
  getExportRaster,
  getExportScale,
} from '../src/output/export-raster';

describe('getExportRaster', () => {
  test.each([
    // name, page width, page height, scale, raster width, raster height
    ['an ordinary page at two pixels per unit', 1000, 2000, 2, 2000, 4000],
    ['a tall page meets the 6000 px edge', 1400, 3150, 6000 / 3150, 2666, 6000],
    // 6000 / 4177 × 4177 is 5999.999… in floating point: the last row must not be lost.
    ['the edge cap keeps its last pixel row', 1400, 4177, 6000 / 4177, 2011, 6000],
    // 3000 × 3000: the edge allows 2, the pixel cap √2 ≈ 1.414.
    ['a large square page meets 18 million pixels', 3000, 3000, Math.SQRT2, 4242, 4242],
    // 5000 × 4000: the edge allows 1.2, the pixel cap √0.9 ≈ 0.949.
    ['a large wide page meets 18 million pixels', 5000, 4000, Math.sqrt(0.9), 4743, 3794],
    ['a page wider than tall meets the edge', 9000, 100, 6000 / 9000, 6000, 66],
    ['a tiny page keeps at least one pixel', 0.2, 0.3, 2, 1, 1],
  ])('%s', (_name, width, height, scale, rasterWidth, rasterHeight) => {
    const raster = getExportRaster(width, height);
    expect(raster).not.toBeNull();
    expect(raster!.scale).toBeCloseTo(scale, 12);
    expect([raster!.width, raster!.height]).toEqual([rasterWidth, rasterHeight]);
  });

  test('the 1,400 × 3,150 page is drawn at 190%', () => {
    expect(Math.round(getExportScale(1400, 3150) * 100)).toBe(190);
  });

  test.each([
    ['a negative width', -10, 2000],
    ['a negative height', 1000, -1],
    ['a width that is not a number', Number.NaN, 2000],
    ['an infinite height', 1000, Number.POSITIVE_INFINITY],
    ['a page not laid out yet', 0, 0],
    ['a page without height', 1000, 0],
  ])('%s gives no raster', (_name, width, height) => {
    expect(getExportRaster(width, height)).toBeNull();
  });

  test('no page size passes either cap, and a capped raster reaches its cap', () => {
    for (let width = 300; width <= 9000; width += 137) {
      for (let height = 300; height <= 12000; height += 211) {
        const { scale, width: w, height: h } = getExportRaster(width, height)!;
        expect(Math.max(w, h)).toBeLessThanOrEqual(MAX_RASTER_EDGE);
        expect(w * h).toBeLessThanOrEqual(MAX_RASTER_PIXELS);
        // The raster is exactly the page at the scale, cut to whole pixels.
        expect(w).toBe(Math.floor(width * scale + 1e-6));
        expect(h).toBe(Math.floor(height * scale + 1e-6));
        if (scale === MAX_RASTER_EDGE / Math.max(width, height)) expect(Math.max(w, h)).toBe(MAX_RASTER_EDGE);
      }
    }
  });
});
