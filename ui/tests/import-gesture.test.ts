// Moving and scaling imported items and the pages of one document.
import { describe, expect, it } from 'vitest';
import type { ImportItem, PageRecord } from '../src/model/records';
import { dragImport, startImportGesture } from '../src/tools/select/import-gesture';

const PAGE_WIDTH = 1200;

function item(assetId: string, fields: Partial<ImportItem> = {}): ImportItem {
  return {
    assetId,
    name: 'scan.png',
    type: 'image',
    sourcePixelWidth: 1000,
    sourcePixelHeight: 500,
    x: 100,
    y: 100,
    width: 500,
    height: 250,
    ...fields,
  };
}

/** Three pages of one PDF, stacked with gaps of 32 (A4-like, 400 wide, 560 high). */
function documentPages(): ImportItem[] {
  return [0, 1, 2].map((i) =>
    item(`p${i}`, {
      name: `lesson.pdf · ${i + 1}`,
      type: 'pdf',
      groupId: 'g1',
      groupIndex: i,
      sourcePixelWidth: 1000,
      sourcePixelHeight: 1400,
      x: 200,
      y: 100 + i * (560 + 32),
      width: 400,
      height: 560,
    }),
  );
}

const pageOf = (imports: ImportItem[]): Pick<PageRecord, 'imports'> => ({ imports });

describe('moving one item', () => {
  it.each([
    ['inside the page', { x: 50, y: 40 }, { x: 150, y: 140 }],
    ['past the left edge', { x: -500, y: 0 }, { x: 0, y: 100 }],
    ['past the right edge', { x: 900, y: 0 }, { x: 700, y: 100 }],
    ['past the top', { x: 0, y: -400 }, { x: 100, y: 0 }],
    ['far down (the page grows instead)', { x: 0, y: 5000 }, { x: 100, y: 5100 }],
  ])('%s', (_, delta, expected) => {
    const single = item('a');
    const gesture = startImportGesture(pageOf([single]), single, 'move', { x: 300, y: 200 });
    const placed = dragImport(gesture, { x: 300 + delta.x, y: 200 + delta.y }, PAGE_WIDTH, [single]);
    expect(placed.get('a')).toEqual({ ...expected, width: 500, height: 250 });
  });
});

describe('scaling one item', () => {
  it.each([
    ['by the larger horizontal movement', { x: 100, y: 10 }, 600, 300],
    ['by the larger vertical movement, through the picture shape', { x: 10, y: 100 }, 700, 350],
    ['never narrower than 80', { x: -480, y: 0 }, 80, 40],
    // 500 wide at x 100 on a page 1200 wide: at most 1100.
    ['never past the right edge', { x: 900, y: 0 }, 1100, 550],
  ])('%s', (_, delta, width, height) => {
    const single = item('a');
    const gesture = startImportGesture(pageOf([single]), single, 'resize', { x: 600, y: 350 });
    const placed = dragImport(gesture, { x: 600 + delta.x, y: 350 + delta.y }, PAGE_WIDTH, [single]);
    expect(placed.get('a')).toEqual({ x: 100, y: 100, width, height });
  });
});

describe('the pages of one document', () => {
  it('scaling one page gives all three its width and re-stacks them from it with gaps of 32', () => {
    const pages = documentPages();
    const gesture = startImportGesture(pageOf(pages), pages[1], 'resize', { x: 600, y: 1252 });
    const placed = dragImport(gesture, { x: 650, y: 1252 }, PAGE_WIDTH, pages);
    // 450 wide → 630 high; the dragged middle page keeps its top at 692.
    expect(placed.get('p1')).toEqual({ x: 200, y: 692, width: 450, height: 630 });
    expect(placed.get('p2')).toEqual({ x: 200, y: 692 + 630 + 32, width: 450, height: 630 });
    expect(placed.get('p0')).toEqual({ x: 200, y: 692 - 32 - 630, width: 450, height: 630 });
  });

  it('a column that would grow above the top of the page moves down to start at 0', () => {
    const pages = documentPages();
    const gesture = startImportGesture(pageOf(pages), pages[1], 'resize', { x: 600, y: 1252 });
    const placed = dragImport(gesture, { x: 700, y: 1252 }, PAGE_WIDTH, pages);
    // 500 wide → 700 high: the first page would start at 692 − 32 − 700 = −40.
    expect([0, 1, 2].map((i) => placed.get(`p${i}`)?.y)).toEqual([0, 732, 1464]);
  });

  it('moving the first page up past the top stops the whole column at y 0', () => {
    const pages = documentPages();
    const gesture = startImportGesture(pageOf(pages), pages[0], 'move', { x: 300, y: 200 });
    const placed = dragImport(gesture, { x: 350, y: -300 }, PAGE_WIDTH, pages);
    expect([0, 1, 2].map((i) => placed.get(`p${i}`))).toEqual([
      { x: 250, y: 0, width: 400, height: 560 },
      { x: 250, y: 592, width: 400, height: 560 },
      { x: 250, y: 1184, width: 400, height: 560 },
    ]);
  });

  it('keeps the column on the page and orders pages without an index by their height on the page', () => {
    const pages = documentPages().map(({ groupIndex: _, ...rest }) => rest as ImportItem);
    pages.reverse();
    const gesture = startImportGesture(pageOf(pages), pages[2], 'move', { x: 300, y: 200 });
    const placed = dragImport(gesture, { x: 2000, y: 200 }, PAGE_WIDTH, pages);
    expect(placed.get('p0')).toMatchObject({ x: 800, y: 100 });
    expect(placed.get('p2')).toMatchObject({ x: 800, y: 100 + 2 * 592 });
  });
});
