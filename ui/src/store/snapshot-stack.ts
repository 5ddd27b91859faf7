// A bounded stack of undo snapshots that knows the memory it keeps alive.
//
// Snapshots share stroke records with the board. While a stroke is on the
// board, a snapshot holding it costs only a reference; once the stroke is
// erased or its page cleared, snapshots are all that keep its samples alive,
// so it counts in full, once, however many snapshots hold it. Checking every
// reference of every snapshot against the board at each pen-down would mean
// some 48,000 lookups on a page of 2,000 strokes. Instead the stack keeps, for
// each pair of neighbouring entries, the few strokes the older one holds that
// the newer one may not: every stroke the stack holds is then either in its
// newest entry or in one of those short lists. Neighbouring snapshots share
// nearly all their strokes in the same order, so comparing two stroke lists
// from both ends finds the difference in one quick pass.
import type { StrokeRecord } from '../model/records';
import { estimateSnapshotBytes, estimateStrokeBytes, type PageSnapshot } from './snapshots';

/** The stroke lists of a board or a snapshot, one per page, never changed once given. */
export type StrokeLists = readonly (readonly StrokeRecord[])[];

export interface StackBounds {
  readonly maxEntries: number;
  readonly maxBytes: number;
}

const NO_STROKES: readonly StrokeRecord[] = [];
const ignore = (): void => undefined;

export const strokeListsOf = (snapshot: PageSnapshot): StrokeLists => snapshot.pages.map((page) => page.strokes);

/**
 * Reports, page by page, the strokes of `before` that may be missing from
 * `after` (`gone`) and those of `after` that may be new (`came`): everything
 * between the longest common head and tail of the two lists. A stroke outside
 * those spans sits at the same place in both. Pages with the same list are
 * skipped at once.
 */
export function forEachChange(
  before: StrokeLists,
  after: StrokeLists,
  gone: (stroke: StrokeRecord) => void,
  came: (stroke: StrokeRecord) => void,
): void {
  const pageCount = Math.max(before.length, after.length);
  for (let p = 0; p < pageCount; p++) {
    const a = before[p] ?? NO_STROKES;
    const b = after[p] ?? NO_STROKES;
    if (a === b) continue;
    const shorter = Math.min(a.length, b.length);
    let head = 0;
    while (head < shorter && a[head] === b[head]) head++;
    let tail = 0;
    while (tail < shorter - head && a[a.length - 1 - tail] === b[b.length - 1 - tail]) tail++;
    for (let i = head; i < a.length - tail; i++) gone(a[i]);
    for (let i = head; i < b.length - tail; i++) came(b[i]);
  }
}

/** What changed on the board: the lists seen before, and their strokes that may be gone now. */
export interface BoardChange {
  readonly before: StrokeLists;
  readonly gone: Set<StrokeRecord>;
}

const sameLists = (a: StrokeLists, b: StrokeLists): boolean => a.length === b.length && a.every((list, i) => list === b[i]);

/** The strokes on the board as history last saw it, counted so that a lookup is one map read. */
export class BoardStrokes {
  private lists: StrokeLists = [];
  private readonly counts = new Map<StrokeRecord, number>();

  get strokeLists(): StrokeLists {
    return this.lists;
  }

  has(stroke: StrokeRecord): boolean {
    return this.counts.has(stroke);
  }

  /**
   * Takes `lists` as the board from now on; costs one pass over the lists and
   * a map update per changed stroke. Answers the change, which a stack whose
   * newest entry holds the lists seen before can take over as its own.
   */
  see(lists: StrokeLists): BoardChange {
    const change: BoardChange = { before: this.lists, gone: new Set() };
    forEachChange(
      this.lists,
      lists,
      (stroke) => {
        change.gone.add(stroke);
        const count = (this.counts.get(stroke) ?? 0) - 1;
        if (count > 0) this.counts.set(stroke, count);
        else this.counts.delete(stroke);
      },
      (stroke) => this.counts.set(stroke, (this.counts.get(stroke) ?? 0) + 1),
    );
    this.lists = lists;
    return change;
  }

  reset(): void {
    this.lists = [];
    this.counts.clear();
  }
}

/** The distinct strokes of `lists` that are not on the board. */
function strokesOffBoard(lists: StrokeLists, board: BoardStrokes): Set<StrokeRecord> {
  const off = new Set<StrokeRecord>();
  forEachChange(lists, board.strokeLists, (stroke) => {
    if (!board.has(stroke)) off.add(stroke);
  }, ignore);
  return off;
}

function sumStrokeBytes(strokes: Iterable<StrokeRecord>): number {
  let bytes = 0;
  for (const stroke of strokes) bytes += estimateStrokeBytes(stroke);
  return bytes;
}

/**
 * Snapshots, oldest first, bounded by a number of entries and by the memory
 * they keep alive: what each holds of its own, plus every stroke record they
 * hold that the board does not, counted once.
 */
export class SnapshotStack {
  readonly entries: PageSnapshot[] = [];
  /** `changes[i]`: the distinct strokes of `entries[i]` that `entries[i + 1]` may lack. */
  private readonly changes: StrokeRecord[][] = [];
  /** How many lists of `changes` hold each stroke. */
  private readonly changed = new Map<StrokeRecord, number>();

  /**
   * Appends `snapshot` and drops the oldest entries while over a bound. The
   * newest entry always stays. False, pushing nothing, when the snapshot
   * alone is over `maxBytes`, counting the strokes it holds that `board` does
   * not; the stack is held to its bounds against `board` either way.
   * `change`, when the snapshot holds the board just seen, saves a second
   * pass over its lists.
   */
  push(snapshot: PageSnapshot, board: BoardStrokes, bounds: StackBounds, change?: BoardChange): boolean {
    const lists = strokeListsOf(snapshot);
    const offBoard = strokesOffBoard(lists, board);
    if (estimateSnapshotBytes(snapshot) + sumStrokeBytes(offBoard) > bounds.maxBytes) {
      this.fit(board, bounds);
      return false;
    }
    const newest = this.entries[this.entries.length - 1];
    if (newest) {
      const newestLists = strokeListsOf(newest);
      let gone = change && sameLists(change.before, newestLists) && sameLists(board.strokeLists, lists) ? change.gone : null;
      if (!gone) {
        const found = new Set<StrokeRecord>();
        forEachChange(newestLists, lists, (stroke) => found.add(stroke), ignore);
        gone = found;
      }
      this.changes.push([...gone]);
      this.count(gone, 1);
    }
    this.entries.push(snapshot);
    this.fit(board, bounds, offBoard);
    return true;
  }

  /**
   * Replaces entries by revised ones holding the very same stroke lists
   * (only their copied text differs), so what the stack knows of the strokes
   * stays true.
   */
  revise(revised: (entry: PageSnapshot) => PageSnapshot): void {
    for (let i = 0; i < this.entries.length; i++) {
      const entry = this.entries[i];
      const next = revised(entry);
      if (next !== entry && !sameLists(strokeListsOf(next), strokeListsOf(entry))) throw new Error('A revised step must keep its strokes');
      this.entries[i] = next;
    }
  }

  /** Removes and answers the newest entry. */
  pop(): PageSnapshot | undefined {
    const snapshot = this.entries.pop();
    if (this.changes.length > Math.max(0, this.entries.length - 1)) this.count(this.changes.pop() ?? [], -1);
    return snapshot;
  }

  clear(): void {
    this.entries.length = 0;
    this.changes.length = 0;
    this.changed.clear();
  }

  /** Estimated bytes the stack keeps alive beyond what `board` holds. */
  estimateBytes(board: BoardStrokes): number {
    return this.measure(board, this.newestOffBoard(board));
  }

  /**
   * Drops the oldest entries while the stack is over either bound; the newest
   * always stays. `newestOff`: the strokes of the newest entry that are not
   * on the board, when already known.
   */
  fit(board: BoardStrokes, bounds: StackBounds, newestOff = this.newestOffBoard(board)): void {
    const bytes = this.measure(board, newestOff);
    let total = bytes;
    while (this.entries.length > 1 && (this.entries.length > bounds.maxEntries || total > bounds.maxBytes)) {
      total -= estimateSnapshotBytes(this.entries.shift());
      const gone = this.changes.shift() ?? [];
      this.count(gone, -1);
      // A stroke leaves the stack with the last change list that held it,
      // unless the newest entry still holds it.
      for (const stroke of gone) {
        if (!this.changed.has(stroke) && !board.has(stroke) && !newestOff.has(stroke)) total -= estimateStrokeBytes(stroke);
      }
    }
  }

  private newestOffBoard(board: BoardStrokes): Set<StrokeRecord> {
    const newest = this.entries[this.entries.length - 1];
    return newest ? strokesOffBoard(strokeListsOf(newest), board) : new Set();
  }

  /** Every stroke the stack holds is in its newest entry or in a change list. */
  private measure(board: BoardStrokes, newestOff: Set<StrokeRecord>): number {
    let bytes = sumStrokeBytes(newestOff);
    for (const entry of this.entries) bytes += estimateSnapshotBytes(entry);
    for (const stroke of this.changed.keys()) {
      if (!board.has(stroke) && !newestOff.has(stroke)) bytes += estimateStrokeBytes(stroke);
    }
    return bytes;
  }

  private count(strokes: Iterable<StrokeRecord>, step: 1 | -1): void {
    for (const stroke of strokes) {
      const count = (this.changed.get(stroke) ?? 0) + step;
      if (count > 0) this.changed.set(stroke, count);
      else this.changed.delete(stroke);
    }
  }
}
