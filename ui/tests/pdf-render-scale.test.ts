// The size a PDF page is rasterised at: four pixels per point, unless that
// makes an edge longer than 6000 pixels.
import { describe, expect, it } from 'vitest';
import { getPdfRasterSize, getPdfRenderScale } from '../src/import/pdf/pdf-render-scale';

describe('PDF render scale', () => {
  it.each([
    // width, height in points → scale, raster width, raster height
    ['A4', 595, 842, 4, 2380, 3368],
    ['landscape poster', 2000, 1000, 3, 6000, 3000],
    ['square at the cap', 1500, 1500, 4, 6000, 6000],
    ['wide banner', 3000, 1000, 2, 6000, 2000],
    ['tall strip', 400, 12000, 0.5, 200, 6000],
    ['fractional size rounds up', 595.28, 841.89, 4, 2382, 3368],
  ])('%s (%d × %d pt) renders at %d into %d × %d', (_, width, height, scale, rasterWidth, rasterHeight) => {
    const found = getPdfRenderScale(width, height);
    expect(found).toBeCloseTo(scale, 12);
    expect(getPdfRasterSize({ width: width * found, height: height * found })).toEqual({
      width: rasterWidth,
      height: rasterHeight,
    });
  });

  it('never lets rounding add a pixel past the 6000 cap', () => {
    // 6000 / 2126 × 2126 is 6000.000000000001 in floating point.
    for (const width of [2126, 2207, 2213, 7001, 13337]) {
      const scale = getPdfRenderScale(width, 100);
      expect(getPdfRasterSize({ width: width * scale, height: 100 * scale }).width).toBe(6000);
    }
  });
});
