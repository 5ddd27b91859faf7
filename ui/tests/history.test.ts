// Undo history: the bounded stacks, snapshots that share stroke records with
// the board but never change with it, and undo/redo over the board state.
import { describe, expect, test } from 'vitest';
import {
  History,
  MAX_HISTORY_BYTES,
  SHARED_STROKE_BYTES,
  estimateSnapshotBytes,
  pushBoundedSnapshot,
  restoreSnapshot,
  takeSnapshot,
  type PageSnapshot,
} from '../src/store/history';
import type { BoardState, ImportItem, PageRecord, ShapeRecord, StrokeRecord } from '../src/model/records';

const MiB = 1024 * 1024;

/** A stroke the size of real handwriting: `samples` smoothed points and as many raw samples. */
function makeStroke(index: number, samples = 120): StrokeRecord {
  const points = [];
  const rawPoints = [];
  for (let i = 0; i < samples; i++) {
    const x = 40 + (index % 20) * 56 + i * 0.37;
    const y = 60 + Math.floor(index / 20) * 48 + Math.sin(i / 7) * 9;
    const time = 1000 + i * 8.333333333333334;
    const pressure = 0.25 + 0.6 * Math.sin((Math.PI * i) / samples);
    points.push({ x, y, time, pressure, tiltX: 31, tiltY: -4, pointerType: 'pen', velocity: 0.0712345 });
    rawPoints.push({ x, y, time, pressure, tiltX: 31, tiltY: -4, pointerType: 'pen', phase: i ? 'move' : 'down' });
  }
  return {
    id: `stroke-${index}`, style: 'pen', color: '#1f2937', size: 4, points, rawPoints,
    stabilizer: true, inkMode: 'smooth', brush: 'round', renderEngine: 'perfect-freehand-v1', completed: true,
  };
}

function makeShape(id: string, fields: Partial<ShapeRecord> = {}): ShapeRecord {
  return { id, type: 'rect', x: 10, y: 20, width: 120, height: 80, rotation: 0, color: '#d33', size: 3, ...fields };
}

function makeImport(assetId: string): ImportItem {
  return {
    assetId, name: 'scan.png', type: 'image', groupId: 'g-1', groupIndex: 0,
    sourcePixelWidth: 1000, sourcePixelHeight: 800, x: 0, y: 400, width: 500, height: 400,
  };
}

function makePage(id: string, fields: Partial<PageRecord> = {}): PageRecord {
  return {
    id, paper: 'dots', background: 'white', height: 1600, autoBlankPageAdded: false,
    strokes: [], shapes: [], imports: [], ...fields,
  };
}

/** The part of a board state history touches, with one blank page. */
function makeState(pages: PageRecord[] = [makePage('p0')]): Pick<BoardState, 'pages' | 'activePage'> {
  return { pages, activePage: 0 };
}

/** Plain data of the pages, for comparing before and after. */
const plain = (pages: PageRecord[]) => JSON.parse(JSON.stringify(pages)) as PageRecord[];

/** A number per object, the same for the same object: stroke identity in comparable form. */
const objectIds = new WeakMap<object, number>();
let nextObjectId = 0;
const objectId = (value: object): number => {
  if (!objectIds.has(value)) objectIds.set(value, nextObjectId++);
  return objectIds.get(value) as number;
};

/**
 * What pages hold: their other fields as plain data and their stroke objects
 * by identity (comparing 2,000 strokes sample by sample would only be slow).
 */
const pageData = (pages: PageRecord[]) =>
  pages.map((page) => ({ fields: plain([{ ...page, strokes: [] }])[0], strokes: page.strokes.map(objectId) }));

describe('undo and redo stacks', () => {
  test('after 30 strokes undo works 24 times, then there is nothing to undo', () => {
    const history = new History();
    const state = makeState();
    for (let i = 0; i < 30; i++) {
      expect(history.pushHistory(state)).toBe(true);
      history.clearRedo();
      state.pages[0].strokes.push(makeStroke(i, 4));
    }
    expect(history.undoStack).toHaveLength(24);

    const outcomes = Array.from({ length: 25 }, () => history.undo(state));
    expect(outcomes.slice(0, 24).every((o) => o === 'restored')).toBe(true);
    expect(outcomes[24]).toBe('empty');
    // The oldest step left is the board after the first 6 strokes.
    expect(state.pages[0].strokes.map((s) => s.id)).toEqual([0, 1, 2, 3, 4, 5].map((i) => `stroke-${i}`));

    expect(history.redoStack).toHaveLength(24);
    for (let i = 0; i < 24; i++) expect(history.redo(state)).toBe('restored');
    expect(history.redo(state)).toBe('empty');
    expect(state.pages[0].strokes).toHaveLength(30);
  });

  test('undo and redo return paper and shapes exactly, and keep activePage on a page that exists', () => {
    const history = new History();
    const arrow = makeShape('s1', { type: 'arrow', startX: 1, startY: 2, endX: 30, endY: 40 });
    const state = makeState([makePage('p0', { paper: 'grid', background: 'cream', shapes: [arrow] })]);
    const before = plain(state.pages);

    history.pushHistory(state);
    state.pages[0].paper = 'lines'; // paper changes record no history of their own
    state.pages[0].shapes[0].x = 500;
    state.pages.push(makePage('p1'), makePage('p2'));
    state.activePage = 2;
    const after = plain(state.pages);

    expect(history.undo(state)).toBe('restored');
    expect(state.pages).toEqual(before);
    expect(state.activePage).toBe(0);

    expect(history.redo(state)).toBe('restored');
    expect(state.pages).toEqual(after);
    expect(state.activePage).toBe(0); // left where it was: page 0 still exists
  });

  test('dropLastPush takes back only the snapshot the last push added', () => {
    const history = new History({ maxBytes: 2000 });
    const state = makeState();
    history.pushHistory(state);
    history.pushHistory(state);
    expect(history.dropLastPush()).toBe(true);
    expect(history.undoStack).toHaveLength(1);
    expect(history.dropLastPush()).toBe(false); // already dropped: the older step stays

    state.pages[0].shapes.push(makeShape('big', { note: 'x'.repeat(2000) }));
    expect(history.pushHistory(state)).toBe(false); // over the bound: refused
    expect(history.dropLastPush()).toBe(false);
    expect(history.undoStack).toHaveLength(1);

    history.redo(state);
    history.clear();
    expect([history.undoStack.length, history.redoStack.length]).toEqual([0, 0]);
  });
});

describe('pushBoundedSnapshot', () => {
  const text = (chars: number) => 'x'.repeat(chars);

  test.each([
    { name: 'not a list', stack: null, value: text(10), limits: {}, pushed: false, sizes: null },
    { name: 'not a snapshot', stack: [], value: 42, limits: {}, pushed: false, sizes: [] },
    { name: 'an object that is not a snapshot', stack: [], value: { pages: 'no' }, limits: {}, pushed: false, sizes: [] },
    { name: 'alone over the bound', stack: [text(10)], value: text(51), limits: { maxBytes: 100 }, pushed: false, sizes: [10] },
    { name: 'exactly at the bound', stack: [], value: text(50), limits: { maxBytes: 100 }, pushed: true, sizes: [50] },
    { name: 'pushes out as many oldest as needed', stack: [text(20), text(10), text(10)], value: text(35), limits: { maxBytes: 100 }, pushed: true, sizes: [10, 35] },
    { name: 'the newest always survives', stack: [text(40)], value: text(50), limits: { maxBytes: 100 }, pushed: true, sizes: [50] },
    { name: 'the newest survives even a zero entry bound', stack: [text(1)], value: text(2), limits: { maxEntries: 0 }, pushed: true, sizes: [2] },
    { name: 'at most maxEntries', stack: [text(1), text(2), text(3)], value: text(4), limits: { maxEntries: 3 }, pushed: true, sizes: [2, 3, 4] },
    { name: '9 MiB next to an older 9 MiB leaves only the new one', stack: [text(4.5 * MiB)], value: text(4.5 * MiB + 1), limits: {}, pushed: true, sizes: [4.5 * MiB + 1] },
  ])('$name', ({ stack, value, limits, pushed, sizes }) => {
    expect(pushBoundedSnapshot(stack, value, limits)).toBe(pushed);
    if (Array.isArray(stack)) expect(stack.map((entry: string) => entry.length)).toEqual(sizes);
  });

  test('snapshot objects are bounded by their estimate', () => {
    const snapshots = [1, 2, 3, 4].map((n) => takeSnapshot([makePage(`p${n}`, { strokes: [makeStroke(n, 2)] })]));
    const each = estimateSnapshotBytes(snapshots[0]);
    const stack: PageSnapshot[] = [];
    for (const snapshot of snapshots) pushBoundedSnapshot(stack, snapshot, { maxBytes: each * 2 + 1 });
    expect(stack).toEqual([snapshots[2], snapshots[3]]);
    expect(pushBoundedSnapshot(stack, snapshots[0], { maxBytes: each - 1 })).toBe(false);
  });
});

describe('estimateSnapshotBytes', () => {
  const page = makePage('p0', { strokes: [makeStroke(0), makeStroke(1)], shapes: [makeShape('s')] });
  const snapshot = takeSnapshot([page]);
  const copiedText = JSON.stringify({ ...page, strokes: [] });

  test.each([
    ['text', 'abcd', 8],
    ['empty text', '', 0],
    ['a snapshot', snapshot, copiedText.length * 2 + 2 * SHARED_STROKE_BYTES],
    ['a number', 1234, 0],
    ['null', null, 0],
    ['a plain object', { a: 1 }, 0],
    ['a list of pages', [page], 0],
  ])('%s', (_name, value, bytes) => {
    expect(estimateSnapshotBytes(value)).toBe(bytes);
  });
});

describe('snapshots share stroke records', () => {
  const strokes = Array.from({ length: 2000 }, (_, i) => makeStroke(i));
  const board = () =>
    makeState([
      makePage('p0', {
        strokes: strokes.slice(),
        shapes: [makeShape('s1', { vertices: [[0, 0], [5, 9]] })],
        imports: [makeImport('a1')],
      }),
    ]);

  test('a page of 2,000 strokes of 120 samples estimates far below the bound, and 24 of them fit', () => {
    const state = board();
    const snapshot = takeSnapshot(state.pages);
    const bytes = estimateSnapshotBytes(snapshot);
    expect(bytes).toBeLessThan(64 * 1024);
    // As JSON text the same page would not fit even once.
    const sample = JSON.stringify(strokes[0]).length * 2 * strokes.length;
    expect(sample).toBeGreaterThan(MAX_HISTORY_BYTES);

    const history = new History();
    for (let i = 0; i < 30; i++) expect(history.pushHistory(state)).toBe(true);
    expect(history.undoStack).toHaveLength(24);
  });

  test('the snapshot and what it restores hold the same stroke objects in lists of their own', () => {
    const state = board();
    const snapshot = takeSnapshot(state.pages);
    const restored = restoreSnapshot(snapshot);
    expect(snapshot.pages[0].strokes).not.toBe(state.pages[0].strokes);
    expect(restored[0].strokes).not.toBe(snapshot.pages[0].strokes);
    expect(restored[0].strokes.every((stroke, i) => stroke === strokes[i])).toBe(true);
    expect(restored[0]).not.toBe(state.pages[0]);
    expect(restored[0].shapes[0]).not.toBe(state.pages[0].shapes[0]);
    expect(restored[0].imports[0]).not.toBe(state.pages[0].imports[0]);
  });

  test('editing the board, before or after a restore, never changes a snapshot on a stack', () => {
    const history = new History();
    const state = board();
    const original = pageData(state.pages);
    history.pushHistory(state);
    const first = history.undoStack[0];

    // Edits of the board the first snapshot was taken from.
    state.pages[0].shapes[0].vertices?.push([7, 7]);
    state.pages[0].imports[0].x = 999;
    state.pages[0].strokes.pop();
    const edited = pageData(state.pages);
    history.pushHistory(state);
    const second = history.undoStack[1];

    // Undo restores the second snapshot; the first stays on the undo stack.
    history.undo(state);
    expect(history.undoStack).toEqual([first]);
    expect(pageData(state.pages)).toEqual(edited);

    // Edits of the restored board: a new stroke, a shape edited in place, paper, an import.
    state.pages[0].strokes.push(makeStroke(5000));
    state.pages[0].shapes[0].width = 1;
    state.pages[0].shapes[0].vertices?.splice(0, 1);
    state.pages[0].paper = 'lines';
    state.pages[0].background = 'black';
    state.pages[0].imports[0].width = 2;
    state.pages.push(makePage('p-new'));

    expect(Object.isFrozen(first) && Object.isFrozen(first.pages[0].strokes)).toBe(true);
    expect(pageData(restoreSnapshot(first))).toEqual(original);
    expect(pageData(restoreSnapshot(second))).toEqual(edited);

    // A restore, edited, leaves the next restore of the same snapshot as it was.
    const once = restoreSnapshot(first);
    once[0].strokes.length = 0;
    once[0].shapes[0].rotation = 90;
    once[0].extraField = 'added';
    expect(pageData(restoreSnapshot(first))).toEqual(original);
  });
});

test('page fields history does not know travel along, as copies', () => {
  const extra = { layers: [{ name: 'ink', visible: true }], tag: 'draft' };
  const state = makeState([makePage('p0', { extra, pageNote: 'keep me', strokes: [makeStroke(1, 3)] })]);
  const history = new History();
  history.pushHistory(state);
  extra.layers[0].visible = false; // edited in place after the snapshot
  state.pages[0].pageNote = 'changed';

  history.undo(state);
  expect(state.pages[0].pageNote).toBe('keep me');
  expect(state.pages[0].extra).toEqual({ layers: [{ name: 'ink', visible: true }], tag: 'draft' });
  expect(Object.keys(state.pages[0])).toEqual([
    'id', 'paper', 'background', 'height', 'autoBlankPageAdded', 'strokes', 'shapes', 'imports', 'extra', 'pageNote',
  ]);
});
