// The drawing work of a PDF page, counted from its parsed operators before
// any of it is drawn: path segments merged into one operator and glyphs of
// one text operator count one by one.
import { expect, test } from 'vitest';
import { MAX_PAGE_DRAWING_WORK, measureDrawingWork } from '../src/import/pdf/page-drawing-work';

const OPS = { constructPath: 91, showText: 44 };
const SAVE = 10;
const FILL = 22;

test.each([
  ['an empty page', [], [], 0],
  ['operators without inner steps', [SAVE, FILL, SAVE], [null, null, null], 3],
  ['a path of three segments', [OPS.constructPath, FILL], [[[13, 14, 14], [0, 0, 1, 1, 2, 2], [0, 0, 2, 2]], null], 2 + 3],
  ['a line of five glyphs', [OPS.showText], [[[{}, {}, {}, {}, {}]]], 1 + 5],
])('%s', (_name, fnArray, argsArray, work) => {
  expect(measureDrawingWork({ fnArray, argsArray }, OPS)).toBe(work);
});

test('five million rectangles merged into one path are over the budget', () => {
  const segments = new Array<number>(5_000_000).fill(19);
  const work = measureDrawingWork({ fnArray: [OPS.constructPath], argsArray: [[segments, [], []]] }, OPS);
  expect(work).toBe(5_000_001);
  expect(work).toBeGreaterThan(MAX_PAGE_DRAWING_WORK);
});
