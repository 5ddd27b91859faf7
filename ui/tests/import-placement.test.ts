// Where imported items land on the page.
import { describe, expect, it } from 'vitest';
import type { ImportItem } from '../src/model/records';
import { getImportStartY, placeImportItem, type ImportItemSource } from '../src/import/placement';

const source = (assetId: string, sourcePixelWidth: number, sourcePixelHeight: number): ImportItemSource => ({
  assetId,
  name: `${assetId}.png`,
  type: 'image',
  groupId: `g-${assetId}`,
  groupIndex: 0,
  sourcePixelWidth,
  sourcePixelHeight,
});

describe('getImportStartY', () => {
  it.each([
    [0, 42],
    [500, 542],
    [-80, 42],
  ])('with the visible area starting at %d the first item goes at %d', (top, y) => {
    expect(getImportStartY(top)).toBe(y);
  });
});

describe('placeImportItem', () => {
  it.each([
    ['a narrow image is widened to 0.46 of the page', 100, 50, 460, 230],
    ['a wide image is narrowed to 0.9 of the page', 5000, 1000, 900, 180],
    ['inside the band one pixel is one unit', 700, 350, 700, 350],
    ['the lower edge of the band', 460, 46, 460, 46],
    ['the upper edge of the band', 900, 90, 900, 90],
  ])('%s', (_name, pixelWidth, pixelHeight, width, height) => {
    const { item } = placeImportItem(source('a', pixelWidth, pixelHeight), 100, 1000, 2000);
    expect(item.width).toBe(width);
    expect(item.height).toBe(height);
    expect(item.x).toBe((1000 - width) / 2);
  });

  it('writes the whole record, keeping what was imported', () => {
    const { item } = placeImportItem({ ...source('p2', 1000, 1414), type: 'pdf', groupIndex: 1 }, 50, 1000, 2000);
    expect(item).toEqual<ImportItem>({
      assetId: 'p2',
      name: 'p2.png',
      type: 'pdf',
      groupId: 'g-p2',
      groupIndex: 1,
      sourcePixelWidth: 1000,
      sourcePixelHeight: 1414,
      x: 50,
      y: 50,
      width: 900,
      height: 1272.6,
    });
  });

  it('stacks the items of one run in a centred column, 32 units apart, from 42 below the visible top', () => {
    const L = 1000;
    let y = getImportStartY(300);
    let pageHeight = 1200;
    const placed: ImportItem[] = [];
    for (const next of [source('a', 100, 100), source('b', 800, 400), source('c', 2000, 1000)]) {
      const result = placeImportItem(next, y, L, pageHeight);
      placed.push(result.item);
      y = result.nextY;
      pageHeight = result.pageHeight;
    }
    expect(placed.map((item) => [item.x, item.y, item.width, item.height])).toEqual([
      [270, 342, 460, 460],
      [100, 342 + 460 + 32, 800, 400],
      [50, 834 + 400 + 32, 900, 450],
    ]);
    expect(y).toBe(1266 + 450 + 32);
    expect(pageHeight).toBe(1266 + 450 + 180);
  });

  it.each([
    ['grows a page that is too short', 500, 100 + 230 + 180],
    ['leaves a taller page as it is', 5000, 5000],
  ])('%s', (_name, pageHeight, expected) => {
    expect(placeImportItem(source('a', 100, 50), 100, 1000, pageHeight).pageHeight).toBe(expected);
  });
});
