// The memory bound of the undo stacks counts the stroke records that only
// history still holds: erased and cleared strokes count in full, once, however
// many snapshots hold them; strokes still on the board count as references.
import { describe, expect, test } from 'vitest';
import {
  History,
  MAX_HISTORY_BYTES,
  estimateSnapshotBytes,
  estimateStrokeBytes,
  type HistoryLimits,
  type HistoryState,
  type PageSnapshot,
} from '../src/store/history';
import { BoardStrokes, SnapshotStack, strokeListsOf } from '../src/store/snapshot-stack';
import { takeSnapshot } from '../src/store/snapshots';
import type { PageRecord, StrokeRecord } from '../src/model/records';

/** Sample lists shared between strokes: the estimate counts them per stroke, the test heap does not. */
const sampleLists = new Map<number, StrokeRecord['points']>();
function samples(count: number): StrokeRecord['points'] {
  let list = sampleLists.get(count);
  if (!list) {
    list = Array.from({ length: count }, (_, i) => ({ x: i, y: i, time: i, pressure: 0.5, tiltX: 0, tiltY: 0, pointerType: 'pen', velocity: 0 }));
    sampleLists.set(count, list);
  }
  return list;
}

let nextStroke = 0;
const stroke = (sampleCount: number): StrokeRecord => ({
  id: `s${nextStroke++}`, style: 'pen', color: '#222222', size: 3,
  points: samples(sampleCount), rawPoints: samples(sampleCount) as StrokeRecord['rawPoints'],
});

const page = (id: string, strokes: StrokeRecord[] = []): PageRecord => ({
  id, paper: 'dots', background: 'white', height: 1600, autoBlankPageAdded: false, strokes, shapes: [], imports: [],
});

/**
 * What a stack keeps alive beyond the board, worked out from scratch: each
 * entry's own part, plus every stroke its entries hold that no page holds,
 * once.
 */
function referenceBytes(stack: readonly PageSnapshot[], pages: readonly PageRecord[]): number {
  const onBoard = new Set(pages.flatMap((p) => p.strokes));
  const onlyHistory = new Set(stack.flatMap((entry) => entry.pages.flatMap((p) => p.strokes)).filter((s) => !onBoard.has(s)));
  let bytes = 0;
  for (const entry of stack) bytes += estimateSnapshotBytes(entry);
  for (const s of onlyHistory) bytes += estimateStrokeBytes(s);
  return bytes;
}

/** A number per object, the same for the same object: snapshot identity in comparable form. */
const objectIds = new WeakMap<object, number>();
let nextObjectId = 0;
const ids = (entries: readonly object[]) =>
  entries.map((entry) => {
    if (!objectIds.has(entry)) objectIds.set(entry, nextObjectId++);
    return objectIds.get(entry);
  });

const ownBytes = (stack: readonly PageSnapshot[]) => stack.reduce((sum, entry) => sum + estimateSnapshotBytes(entry), 0);

describe('strokes only history holds count against the bound', () => {
  test('writing and clearing 1,000 strokes 24 times keeps the undo stack within 16 MiB by dropping the oldest entries', () => {
    const history = new History();
    const state: HistoryState = { pages: [page('p')], activePage: 0 };
    const perRound = 1000 * estimateStrokeBytes(stroke(20));
    // Two rounds of cleared strokes fit in the bound, three do not.
    expect(2 * perRound).toBeLessThan(MAX_HISTORY_BYTES);
    expect(3 * perRound).toBeGreaterThan(MAX_HISTORY_BYTES);

    for (let round = 0; round < 24; round++) {
      state.pages[0].strokes = Array.from({ length: 1000 }, () => stroke(20));
      // Clearing the page records it first, like every edit.
      expect(history.pushHistory(state)).toBe(true);
      expect(referenceBytes(history.undoStack, state.pages)).toBeLessThanOrEqual(MAX_HISTORY_BYTES);
      state.pages[0].strokes = [];
    }
    // The next gesture records the cleared page; now the last round is off the board too.
    expect(history.pushHistory(state)).toBe(true);
    const entries = history.undoStack;
    expect(entries).toHaveLength(3);
    expect(entries.map((entry) => entry.pages[0].strokes.length)).toEqual([1000, 1000, 0]);
    expect(history.estimateBytes().undo).toBe(referenceBytes(entries, state.pages));
    expect(history.estimateBytes().undo).toBeGreaterThan(2 * perRound);
  });

  test('strokes still on the board count only as references, however large', () => {
    const history = new History();
    const state: HistoryState = { pages: [page('p', Array.from({ length: 2000 }, () => stroke(120)))], activePage: 0 };
    for (let i = 0; i < 30; i++) {
      expect(history.pushHistory(state)).toBe(true);
      state.pages[0].strokes.push(stroke(120));
    }
    expect(history.undoStack).toHaveLength(24);
    expect(history.estimateBytes().undo).toBe(ownBytes(history.undoStack));

    // Erasing one stroke makes it history's alone from the next gesture on.
    const erased = state.pages[0].strokes.splice(700, 1)[0];
    history.pushHistory(state);
    expect(history.estimateBytes().undo).toBe(ownBytes(history.undoStack) + estimateStrokeBytes(erased));
  });

  test('an erased stroke held by twenty snapshots counts once', () => {
    const big = () => stroke(5000); // 1.2 MiB each as estimated
    const [x, y] = [big(), big()];
    const limits: HistoryLimits = { maxBytes: 2 * 1024 * 1024 };
    expect(estimateStrokeBytes(x) * 2).toBeGreaterThan(limits.maxBytes as number);
    const history = new History(limits);
    const small = stroke(3);
    const state: HistoryState = { pages: [page('p', [small, x, y])], activePage: 0 };
    for (let i = 0; i < 20; i++) history.pushHistory(state);

    state.pages[0].strokes = [small, y]; // x erased: held by all twenty snapshots
    history.pushHistory(state);
    expect(history.undoStack).toHaveLength(21);
    expect(history.estimateBytes().undo).toBe(ownBytes(history.undoStack) + estimateStrokeBytes(x));

    // With y erased as well both no longer fit: the entries holding x go, the one holding only y stays.
    const afterX = history.undoStack[20];
    state.pages[0].strokes = [small];
    history.pushHistory(state);
    expect(history.undoStack).toHaveLength(2);
    expect(history.undoStack[0]).toBe(afterX);
    expect(history.estimateBytes().undo).toBe(ownBytes(history.undoStack) + estimateStrokeBytes(y));
  });

  test('a stroke the newest entry holds stays counted when an older entry holding it is dropped', () => {
    // Undo and redo can bring a record back: the oldest and the newest entry hold s, the one between does not.
    const [a, s] = [stroke(3), stroke(2000)];
    const board = new BoardStrokes();
    const stack = new SnapshotStack();
    for (const strokes of [[a, s], [a], [a, s]]) {
      const snapshot = takeSnapshot([page('p', strokes)]);
      board.see(strokeListsOf(snapshot));
      stack.push(snapshot, board, { maxEntries: 24, maxBytes: MAX_HISTORY_BYTES });
    }
    const newest = stack.entries[2];
    board.see([[a]]);
    expect(stack.estimateBytes(board)).toBe(ownBytes(stack.entries) + estimateStrokeBytes(s));

    stack.fit(board, { maxEntries: 24, maxBytes: estimateStrokeBytes(s) });
    expect(stack.entries).toHaveLength(1);
    expect(stack.entries[0]).toBe(newest);
    expect(stack.estimateBytes(board)).toBe(ownBytes(stack.entries) + estimateStrokeBytes(s));
  });

  test('redoing a page clear whose strokes alone are over the bound cannot be undone again', () => {
    const history = new History({ maxBytes: 1024 * 1024 });
    const state: HistoryState = { pages: [page('p', [stroke(3000), stroke(3000)])], activePage: 0 };
    history.pushHistory(state);
    state.pages[0].strokes = [];
    expect(history.undo(state)).toBe('restored');
    expect(state.pages[0].strokes).toHaveLength(2);
    expect(history.redo(state)).toBe('restored');
    expect(state.pages[0].strokes).toHaveLength(0);
    // The full page, now held by history alone, is 1.5 MiB: it was not recorded.
    expect(history.undoStack).toHaveLength(0);
  });
});

/** Small linear congruential generator: the same seed gives the same run. */
function makeRandom(seed: number): (n: number) => number {
  let value = seed >>> 0;
  return (n) => {
    value = (Math.imul(value, 1664525) + 1013904223) >>> 0;
    return Math.floor((value / 2 ** 32) * n);
  };
}

describe('the running estimate and trimming agree with a count from scratch', () => {
  const limits = { maxEntries: 6, maxBytes: 25_000 };

  /** The longest suffix of `entries` within the bounds against `pages` (never fewer than one entry). */
  function longestFit(entries: readonly PageSnapshot[], pages: readonly PageRecord[]): PageSnapshot[] {
    let start = Math.max(0, entries.length - limits.maxEntries);
    while (start < entries.length - 1 && referenceBytes(entries.slice(start), pages) > limits.maxBytes) start++;
    return entries.slice(start);
  }

  /** Edits of the board between gestures: writing, erasing, clearing, moving strokes and pages. */
  function edit(state: HistoryState, random: (n: number) => number): void {
    const pages = state.pages;
    const target = pages[random(pages.length)];
    const all = pages.flatMap((p) => p.strokes);
    switch (random(8)) {
      case 0:
      case 1:
        target.strokes.push(stroke(1 + random(40)));
        break;
      case 2:
        if (target.strokes.length) target.strokes.splice(random(target.strokes.length), 1);
        break;
      case 3:
        target.strokes = [];
        break;
      case 4: // a record held twice, as older boards may
        if (all.length) target.strokes.splice(random(target.strokes.length + 1), 0, all[random(all.length)]);
        break;
      case 5: {
        const from = pages[random(pages.length)];
        if (from.strokes.length) target.strokes.unshift(...from.strokes.splice(random(from.strokes.length), 1));
        break;
      }
      case 6:
        if (pages.length < 4) pages.splice(random(pages.length + 1), 0, page(`p${random(1e6)}`, [stroke(5)]));
        break;
      default:
        if (pages.length > 1) pages.splice(random(pages.length), 1);
    }
  }

  /** History's own estimate, taken right after it saw the board, against a count from scratch. */
  function expectEstimate(history: History, state: HistoryState): void {
    const { undo, redo } = history.estimateBytes();
    expect([undo, redo]).toEqual([referenceBytes(history.undoStack, state.pages), referenceBytes(history.redoStack, state.pages)]);
  }

  test.each([1, 2, 3, 4, 5])('seed %i: 600 gestures, undos and redos', (seed) => {
    const random = makeRandom(seed);
    const history = new History(limits);
    const state: HistoryState = { pages: [page('p0', [stroke(10), stroke(10)])], activePage: 0 };
    for (let step = 0; step < 600; step++) {
      const undoBefore = [...history.undoStack];
      const redoBefore = [...history.redoStack];
      const action = random(10);
      if (action < 5) {
        const pushed = history.pushHistory(state);
        const newest = history.undoStack[history.undoStack.length - 1];
        expect(ids(history.undoStack)).toEqual(ids(longestFit(pushed ? [...undoBefore, newest] : undoBefore, state.pages)));
        expect(ids(history.redoStack)).toEqual(ids(longestFit(redoBefore, state.pages)));
        expectEstimate(history, state);
        if (random(4) === 0) {
          // A gesture that changed nothing takes its snapshot back.
          expect(history.dropLastPush()).toBe(pushed);
          if (random(2) === 0) history.clearRedo();
          continue;
        }
        history.clearRedo();
        edit(state, random);
        edit(state, random);
      } else {
        const undoing = action < 8;
        const [from, to] = undoing ? [undoBefore, redoBefore] : [redoBefore, undoBefore];
        const outcome = undoing ? history.undo(state) : history.redo(state);
        expect(outcome).toBe(from.length ? 'restored' : 'empty');
        if (!from.length) continue;
        const [fromNow, toNow] = undoing ? [history.undoStack, history.redoStack] : [history.redoStack, history.undoStack];
        const leaving = toNow[toNow.length - 1];
        const pushed = leaving !== undefined && !to.includes(leaving);
        expect(ids(fromNow)).toEqual(ids(longestFit(from.slice(0, -1), state.pages)));
        expect(ids(toNow)).toEqual(ids(longestFit(pushed ? [...to, leaving] : to, state.pages)));
        expectEstimate(history, state);
      }
    }
  });
});
