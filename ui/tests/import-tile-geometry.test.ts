// Cutting imported rasters into tiles and finding the tiles a rectangle needs.
import { describe, expect, it } from 'vitest';
import {
  getImportActiveMargin,
  getImportTileSpecs,
  getNeededImportTileSpecs,
  itemIntersectsBounds,
  type ImportBounds,
  type ImportItemGeometry,
  type ImportTileSpec,
} from '../src/import/tile-geometry';

/** A 3,000 × 2,000 pixel scan shown at one page unit per pixel at the origin. */
const scan: ImportItemGeometry = {
  assetId: 'scan',
  sourcePixelWidth: 3000,
  sourcePixelHeight: 2000,
  x: 0,
  y: 0,
  width: 3000,
  height: 2000,
};

const rect = (x: number, y: number, width: number, height: number): ImportBounds => ({ x, y, width, height });
const keys = (item: ImportItemGeometry, bounds?: ImportBounds, margin?: number): string[] =>
  getImportTileSpecs(item, bounds, margin).map((spec) => spec.key);

describe('itemIntersectsBounds', () => {
  const box = { x: 100, y: 100, width: 50, height: 50 };
  it.each<[string, ImportItemGeometry | null, ImportBounds | null, number | undefined, boolean]>([
    ['no item', null, rect(0, 0, 10, 10), undefined, true],
    ['no bounds', box, null, undefined, true],
    ['overlapping', box, rect(120, 120, 100, 100), undefined, true],
    ['touching the right edge', box, rect(150, 0, 10, 500), undefined, true],
    ['touching the left edge', box, rect(0, 0, 100, 500), undefined, true],
    ['touching only a corner', box, rect(150, 150, 10, 10), undefined, true],
    ['touching the top edge', box, rect(0, 0, 500, 100), undefined, true],
    ['one unit beyond the bottom', box, rect(0, 151, 500, 10), undefined, false],
    ['one unit to the left', box, rect(0, 0, 99, 500), undefined, false],
    ['one unit away, margin 1', box, rect(0, 151, 500, 10), 1, true],
    ['one unit away, margin 0.5', box, rect(0, 151, 500, 10), 0.5, false],
    ['a negative margin does not shrink', box, rect(150, 150, 10, 10), -5, true],
    ['a negative width reads as 0', { x: 100, y: 100, width: -50, height: 10 }, rect(90, 90, 20, 20), undefined, true],
    ['missing position reads as 0', { width: 10, height: 10 }, rect(10, 10, 5, 5), undefined, true],
    ['missing size is a point', { x: 20, y: 20 }, rect(10, 10, 5, 5), undefined, false],
  ])('%s', (_name, item, bounds, margin, expected) => {
    expect(itemIntersectsBounds(item, bounds, margin)).toBe(expected);
  });
});

describe('getImportTileSpecs', () => {
  it('cuts a 3,000 × 2,000 raster into 3 × 2 tiles row by row, the last ones narrower', () => {
    const specs = getImportTileSpecs(scan);
    expect(specs.map((s) => s.key)).toEqual(['scan:0:0', 'scan:1:0', 'scan:2:0', 'scan:0:1', 'scan:1:1', 'scan:2:1']);
    expect(specs.map((s) => [s.sx, s.sy, s.sw, s.sh])).toEqual([
      [0, 0, 1024, 1024],
      [1024, 0, 1024, 1024],
      [2048, 0, 952, 1024],
      [0, 1024, 1024, 976],
      [1024, 1024, 1024, 976],
      [2048, 1024, 952, 976],
    ]);
    expect(specs.every((s) => s.assetId === 'scan')).toBe(true);
    expect(specs.map((s) => [s.column, s.row])).toEqual([[0, 0], [1, 0], [2, 0], [0, 1], [1, 1], [2, 1]]);
  });

  it('places each tile on the page in proportion to its pixels', () => {
    // Shown at half size, moved to (100, 50).
    const half = { ...scan, x: 100, y: 50, width: 1500, height: 1000 };
    const last = getImportTileSpecs(half).at(-1) as ImportTileSpec;
    const expected = { x: 100 + 1024, y: 50 + 512, width: 476, height: 488 };
    for (const field of ['x', 'y', 'width', 'height'] as const) expect(last[field]).toBeCloseTo(expected[field], 9);
    const firstRow = getImportTileSpecs(half).filter((s) => s.row === 0);
    expect(firstRow.reduce((sum, s) => sum + s.width, 0)).toBeCloseTo(1500, 9);
  });

  it.each<[string, ImportItemGeometry, ImportBounds | undefined, number | undefined, string[]]>([
    ['bounds exactly on one column: the neighbours stay out', scan, rect(1024, 0, 1024, 100), undefined, ['scan:1:0']],
    ['bounds a little across a tile border take both tiles', scan, rect(1000, 1000, 30, 30), undefined,
      ['scan:0:0', 'scan:1:0', 'scan:0:1', 'scan:1:1']],
    ['bounds touching the right edge yield nothing', scan, rect(3000, 0, 500, 500), undefined, []],
    ['bounds touching the bottom edge yield nothing', scan, rect(0, 2000, 500, 500), undefined, []],
    ['bounds touching the top-left corner yield nothing', scan, rect(-10, -10, 10, 10), undefined, []],
    ['the margin reaches into the item', scan, rect(3000, 2000, 500, 500), 100, ['scan:2:1']],
    ['bounds covering more than the item take every tile', scan, rect(-500, -500, 5000, 5000), undefined,
      ['scan:0:0', 'scan:1:0', 'scan:2:0', 'scan:0:1', 'scan:1:1', 'scan:2:1']],
    ['no pixel size makes one tile', { assetId: 'a', x: 0, y: 0, width: 10, height: 10 }, undefined, undefined, ['a:0:0']],
    ['a zero-width item has no tiles', { ...scan, width: 0 }, undefined, undefined, []],
  ])('%s', (_name, item, bounds, margin, expected) => {
    expect(keys(item, bounds, margin)).toEqual(expected);
  });

  it('maps the area through the scale of the item, not one unit per pixel', () => {
    // 3,000 pixels shown 600 units wide: one unit is 5 pixels; units 205–210 are pixels 1,025–1,050.
    const small = { ...scan, width: 600, height: 400 };
    expect(keys(small, rect(205, 0, 5, 5))).toEqual(['scan:1:0']);
  });

  it('takes the tile edge as a fourth argument', () => {
    const specs = getImportTileSpecs({ ...scan, sourcePixelWidth: 250, sourcePixelHeight: 100 }, null, 0, 100);
    expect(specs.map((s) => [s.key, s.sw, s.sh])).toEqual([
      ['scan:0:0', 100, 100],
      ['scan:1:0', 100, 100],
      ['scan:2:0', 50, 100],
    ]);
  });
});

describe('tiles the document layer needs', () => {
  it.each([
    [100, 320],
    [426, 320],
    [428, 321],
    [1000, 750],
  ])('a visible height of %d keeps a margin of %d', (height, margin) => {
    expect(getImportActiveMargin(height)).toBe(margin);
  });

  it('takes the items within the active margin, in item order, and leaves the far ones out', () => {
    const item = (assetId: string, y: number): ImportItemGeometry => ({
      assetId,
      sourcePixelWidth: 800,
      sourcePixelHeight: 400,
      x: 0,
      y,
      width: 800,
      height: 400,
    });
    // Visible 0–400 with its margin of 320 reaches to 720.
    const items = [item('near', 700), item('edge', 720), item('far', 721), item('top', 0)];
    expect(getNeededImportTileSpecs(items, rect(0, 0, 800, 400)).map((s) => s.key)).toEqual(['near:0:0', 'top:0:0']);
    expect(getNeededImportTileSpecs(items, rect(0, 10, 800, 400)).map((s) => s.key)).toEqual([
      'near:0:0',
      'edge:0:0',
      'far:0:0',
      'top:0:0',
    ]);
  });
});
