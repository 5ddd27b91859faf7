// Damaged stored boards: values out of all proportion, fields nested too deep
// to be stored again, entries that are not records. What can be read is kept,
// the rest is dropped or brought within limits, and every repair is reported.
import { describe, expect, test } from 'vitest';
import { createBlankState, type BoardState } from '../src/model/records';
import {
  MAX_COORDINATE_WIDTH,
  MAX_DOCUMENT_ID_LENGTH,
  MAX_FIELD_NESTING,
  MAX_NAME_LENGTH,
  MAX_PAGE_HEIGHT,
  normalizeFallbackState,
  normalizeSavedState,
} from '../src/model/normalize';
import { nestsWithin } from '../src/model/values';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

const sample = (i: number) => ({ x: i, y: 2 * i, time: 8 * i, pressure: 0.5, tiltX: 0, tiltY: 0, pointerType: 'pen', velocity: 0 });
const stroke = (id: string, fields: Record<string, unknown> = {}) => ({
  id, style: 'pen', color: '#222222', size: 3, points: [sample(0), sample(1)], rawPoints: [sample(0), sample(1)], ...fields,
});

/** A board as another session would have stored it: two pages, the second with two strokes, a shape and an image. */
function storedBoard(fields: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    documentId: 'doc-1', name: '周会', createdAt: 1000, updatedAt: 2000, activePage: 1, coordinateWidth: 1276,
    mediaDevices: { cameraId: 'cam-9', microphoneId: 'mic-9' },
    pages: [
      { id: 'p1', paper: 'grid', background: 'white', height: 2153.25, autoBlankPageAdded: false, strokes: [], shapes: [], imports: [] },
      {
        id: 'p2', paper: 'dots', background: 'white', height: 2153.25, autoBlankPageAdded: false,
        strokes: [stroke('s1'), stroke('s2')],
        shapes: [{ id: 'r1', type: 'rect', x: 1, y: 2, width: 30, height: 40, rotation: 0, color: '#d33', size: 2 }],
        imports: [{ assetId: 'a1', name: 'cat.png', type: 'image', groupId: 'g', groupIndex: 0, sourcePixelWidth: 10, sourcePixelHeight: 10, x: 0, y: 0, width: 10, height: 10 }],
      },
    ],
    ...fields,
  };
}

const current = (): BoardState => ({ ...createBlankState('当前'), coordinateWidth: 1000 });

/** The board and what was reported while reading it. */
function readSaved(stored: unknown) {
  const problems: string[] = [];
  const board = normalizeSavedState(stored, current(), undefined, (problem) => problems.push(problem));
  return { board, problems };
}

function readFallback(text: string | null) {
  const problems: string[] = [];
  const board = normalizeFallbackState(text, undefined, (problem) => problems.push(problem));
  return { board, problems };
}

/** An object `levels` levels deep, built without recursion. */
function nested(levels: number): unknown {
  let value: unknown = { end: true };
  for (let i = 1; i < levels; i++) value = { inner: value };
  return value;
}

/** The same nesting as JSON text, as it would sit in the local copy. */
const nestedText = (levels: number) => `${'{"inner":'.repeat(levels - 1)}{"end":true}${'}'.repeat(levels - 1)}`;

/** Throws when the board could not be written to the database, sent to the store's worker or kept as the local copy. */
function storeAgain(board: unknown): void {
  structuredClone(board);
  JSON.parse(JSON.stringify(board));
}

describe('values out of all proportion are brought within limits', () => {
  const page = (height: unknown) => storedBoard({ pages: [{ id: 'p', strokes: [], height }] });

  test.each([
    ['page height 1e308', page(1e308), (b: BoardState) => b.pages[0].height, MAX_PAGE_HEIGHT, true],
    ['page height 2,000,000', page(2e6), (b: BoardState) => b.pages[0].height, MAX_PAGE_HEIGHT, true],
    ['page height null (NaN in JSON)', page(null), (b: BoardState) => b.pages[0].height, 1600, true],
    ['page height "900"', page('900'), (b: BoardState) => b.pages[0].height, 1600, true],
    ['page height 900, raised as any layout would', page(900), (b: BoardState) => b.pages[0].height, 1600, false],
    ['page height -5', page(-5), (b: BoardState) => b.pages[0].height, 1600, false],
    ['page height 250,000', page(250_000), (b: BoardState) => b.pages[0].height, 250_000, false],
    ['coordinateWidth 1e308', storedBoard({ coordinateWidth: 1e308 }), (b: BoardState) => b.coordinateWidth, MAX_COORDINATE_WIDTH, true],
    ['coordinateWidth 100', storedBoard({ coordinateWidth: 100 }), (b: BoardState) => b.coordinateWidth, 260, true],
    ['coordinateWidth -5', storedBoard({ coordinateWidth: -5 }), (b: BoardState) => b.coordinateWidth, 260, true],
    ['coordinateWidth "1276"', storedBoard({ coordinateWidth: '1276' }), (b: BoardState) => b.coordinateWidth, null, true],
    ['coordinateWidth 260', storedBoard({ coordinateWidth: 260 }), (b: BoardState) => b.coordinateWidth, 260, false],
    ['coordinateWidth 0, not laid out yet', storedBoard({ coordinateWidth: 0 }), (b: BoardState) => b.coordinateWidth, null, false],
    ['coordinateWidth null', storedBoard({ coordinateWidth: null }), (b: BoardState) => b.coordinateWidth, null, false],
  ])('%s', (_, stored, read, expected, reported) => {
    const { board, problems } = readSaved(stored);
    expect(read(board as BoardState)).toBe(expected);
    expect(problems.length > 0).toBe(reported);
  });

  test('the local copy keeps its limits too: a page height of 1e308 survives JSON', () => {
    const { board, problems } = readFallback(JSON.stringify(storedBoard({ coordinateWidth: 50, pages: [{ id: 'p', strokes: [], height: 1e308 }] })));
    expect([board.coordinateWidth, board.pages[0].height]).toEqual([260, MAX_PAGE_HEIGHT]);
    expect(problems).toHaveLength(2);
  });

  test('imported pages placed absurdly far down cannot stretch the page past the limit', () => {
    const item = { assetId: 'd1', name: 'a.pdf · 1', type: 'pdf', groupId: 'g', groupIndex: 0, sourcePixelWidth: 100, sourcePixelHeight: 141, x: 0, y: 1e300, width: 600, height: 846 };
    const { board, problems } = readSaved(storedBoard({ pages: [{ id: 'p', strokes: [], imports: [item] }] }));
    expect(board?.pages[0].height).toBe(MAX_PAGE_HEIGHT);
    expect(problems).toEqual([expect.stringContaining('imported pages reach below')]);
  });

  test.each([
    ['an id of the longest length kept', MAX_DOCUMENT_ID_LENGTH, true],
    ['an id one character longer', MAX_DOCUMENT_ID_LENGTH + 1, false],
    ['an id of 50 million characters', 50_000_000, false],
  ])('%s: kept, or replaced by a new id', (_, length, kept) => {
    const documentId = 'd'.repeat(length);
    const first = readSaved(storedBoard({ documentId }));
    if (kept) {
      expect(first.board?.documentId).toBe(documentId);
      expect(first.problems).toEqual([]);
      return;
    }
    // A new document each time: reopening the old record never overwrites the copy made from it.
    expect(first.board?.documentId).toMatch(UUID);
    expect(readSaved(storedBoard({ documentId })).board?.documentId).not.toBe(first.board?.documentId);
    expect(first.problems).toEqual([expect.stringContaining('documentId')]);
    expect(first.board?.pages[1].strokes.map((s) => s.id)).toEqual(['s1', 's2']);
  });

  test('a name of millions of characters keeps its beginning; a normal one is untouched', () => {
    const { board, problems } = readSaved(storedBoard({ name: '名'.repeat(3_000_000) }));
    expect(board?.name).toBe('名'.repeat(MAX_NAME_LENGTH));
    expect(problems).toHaveLength(1);
    expect(readSaved(storedBoard({ name: '讲'.repeat(MAX_NAME_LENGTH) })).problems).toEqual([]);
  });
});

describe('a field nested too deep to be stored again is dropped, the rest of the board kept', () => {
  const deep = () => nested(5000);
  const pageTwo = (fields: Record<string, unknown>) => {
    const board = storedBoard();
    const pages = board.pages as Record<string, unknown>[];
    pages[1] = { ...pages[1], ...fields };
    return board;
  };

  test.each([
    ['on the board', () => storedBoard({ legacy: deep() }), (b: BoardState) => 'legacy' in b],
    ['in mediaDevices', () => storedBoard({ mediaDevices: { cameraId: 'cam-9', microphoneId: '', settings: deep() } }), (b: BoardState) => 'settings' in b.mediaDevices],
    ['on a page', () => pageTwo({ layers: deep() }), (b: BoardState) => 'layers' in b.pages[1]],
    ['on a shape', () => pageTwo({ shapes: [{ id: 'r1', type: 'rect', x: 0, y: 0, width: 9, height: 9, rotation: 0, color: '#000', size: 1, style: deep() }] }), (b: BoardState) => 'style' in b.pages[1].shapes[0]],
    ['on an import item', () => pageTwo({ imports: [{ assetId: 'a', name: 'x.png', type: 'image', x: 0, y: 0, width: 1, height: 1, exif: deep() }] }), (b: BoardState) => 'exif' in b.pages[1].imports[0]],
    ['on a stroke', () => pageTwo({ strokes: [stroke('s1'), stroke('s2', { meta: deep() })] }), (b: BoardState) => 'meta' in b.pages[1].strokes[1]],
  ])('%s', (_, stored, stillThere) => {
    const { board, problems } = readSaved(stored());
    expect(board).not.toBeNull();
    const loaded = board as BoardState;
    expect(stillThere(loaded)).toBe(false);
    expect(loaded.documentId).toBe('doc-1');
    expect(loaded.pages.map((p) => p.id)).toEqual(['p1', 'p2']);
    expect(loaded.pages[1].strokes.map((s) => s.id)).toEqual(['s1', 's2']);
    expect([loaded.pages[1].shapes.length, loaded.pages[1].imports.length]).toEqual([1, 1]);
    expect(problems).toEqual([expect.stringMatching(new RegExp(`nests more than ${MAX_FIELD_NESTING} levels deep`))]);
    expect(() => storeAgain(loaded)).not.toThrow();
  });

  test('a stroke whose samples nest too deep is dropped whole; its neighbours and their identity stay', () => {
    const s1 = stroke('s1');
    const s3 = stroke('s3');
    const { board, problems } = readSaved(pageTwo({ strokes: [s1, stroke('s2', { points: [sample(0), { ...sample(1), extra: deep() }] }), s3] }));
    expect(board?.pages[1].strokes).toEqual([s1, s3]);
    expect(board?.pages[1].strokes[0]).toBe(s1);
    expect(problems).toHaveLength(2);
    expect(problems[1]).toMatch(/strokes 2 cannot be drawn/);
  });

  test('a board that holds itself loads without that field', () => {
    const stored = storedBoard();
    stored.self = stored;
    const { board, problems } = readSaved(stored);
    expect(board && 'self' in board).toBe(false);
    expect(problems).toHaveLength(1);
    expect(() => storeAgain(board)).not.toThrow();
  });

  test('the local copy with a field nested 10,000 levels deep loads as the stored board, not a blank one', () => {
    const board = storedBoard();
    delete board.pages;
    const text = `${JSON.stringify(board).slice(0, -1)},"legacy":${nestedText(10_000)},"pages":${JSON.stringify(storedBoard().pages)}}`;
    const { board: loaded, problems } = readFallback(text);
    expect(loaded.documentId).toBe('doc-1');
    expect(loaded.pages[1].strokes.map((s) => s.id)).toEqual(['s1', 's2']);
    expect('legacy' in loaded).toBe(false);
    expect(problems).toEqual([expect.stringContaining('"legacy"')]);
    expect(() => storeAgain(loaded)).not.toThrow();
  });

  test('fields nested up to the limit, shared or not, are kept untouched', () => {
    const shared = nested(MAX_FIELD_NESTING - 1);
    const stored = storedBoard({ settings: nested(MAX_FIELD_NESTING), twice: [shared, shared] });
    const { board, problems } = readSaved(stored);
    expect(problems).toEqual([]);
    expect(board?.settings).toBe(stored.settings);
    expect(board?.twice).toBe(stored.twice);
  });
});

describe('what could not be read is reported; routine completion is not', () => {
  test.each([
    ['a board of the blank kind', createBlankState(), 0],
    ['an older board: no lists but strokes, no height, an old colour key, no id', { pages: [{ strokes: [stroke('s')], background: 'sky' }] }, 0],
    ['lists that are null', storedBoard({ pages: [{ id: 'p', strokes: [], shapes: null, imports: null }] }), 0],
    ['stroke entries that are not records', storedBoard({ pages: [{ id: 'p', strokes: [stroke('s'), null, 7] }] }), 1],
    ['a stroke list that is not a list', storedBoard({ pages: [{ id: 'p', strokes: { 0: stroke('s') } }] }), 1],
    ['a page entry that is not a page', storedBoard({ pages: [null, { id: 'p', strokes: [] }] }), 1],
  ])('%s', (_, stored, count) => {
    const { board, problems } = readSaved(stored);
    expect(board).not.toBeNull();
    expect(problems).toHaveLength(count);
  });

  test.each([
    ['a saved board without pages', () => readSaved({ documentId: 'x', pages: [] }).problems],
    ['a saved value that is not a board', () => readSaved('board').problems],
    ['a local copy that is not JSON', () => readFallback('{"pages": [').problems],
    ['a local copy that is not a board', () => readFallback('[1,2]').problems],
    ['a local copy without readable pages', () => readFallback('{"pages":[null]}').problems],
  ])('%s is reported, never turned into a blank board without a word', (_, read) => {
    expect(read().length).toBeGreaterThan(0);
  });

  test('nothing stored at all is not a problem', () => {
    expect(readSaved(null)).toEqual({ board: null, problems: [] });
    expect(readFallback(null).problems).toEqual([]);
  });
});

describe('nestsWithin', () => {
  /** Forty levels of lists each holding the level below twice: 2^40 paths, one chain of objects. */
  function doubling(levels: number): unknown {
    let value: unknown = [1];
    for (let i = 1; i < levels; i++) value = [value, value];
    return value;
  }
  const selfHolding = () => {
    const value: Record<string, unknown> = { a: 1 };
    value.me = value;
    return value;
  };

  test.each([
    ['a number', 0, true, 5],
    ['text', 0, true, 'x'.repeat(1000)],
    ['an empty object', 0, false, {}],
    ['an empty object', 1, true, {}],
    ['a list of samples', 2, true, [sample(0), sample(1)]],
    ['a list of samples', 1, false, [sample(0), sample(1)]],
    ['100 levels', 100, true, () => nested(100)],
    ['101 levels', 100, false, () => nested(101)],
    ['a million levels', 100, false, () => nested(1_000_000)],
    ['a value holding itself', 100, false, selfHolding],
    ['a shared part reached 2^40 ways', 40, true, () => doubling(40)],
    ['a shared part reached 2^40 ways', 39, false, () => doubling(40)],
  ])('%s within %i levels: %s', (_, limit, expected, value) => {
    expect(nestsWithin(typeof value === 'function' ? value() : value, limit)).toBe(expected);
  });
});
