// Undo and redo over snapshots of the board's pages. Every editing gesture or
// command pushes a snapshot before it changes anything; undo swaps the pages
// for the newest snapshot and redo swaps them back, so no operation needs
// undo logic of its own.
//
// A snapshot shares what never changes and copies what may. A committed stroke
// record is never edited after its pen-up (code that changes a stroke, such as
// the eraser, replaces the record), so a snapshot keeps references to the
// stroke objects in a list of its own. Everything else on a page (paper,
// height, shapes, import items, fields we do not know) is edited in place by
// other code, so it is copied as JSON text. Copying only that keeps a
// pen-down cheap on a page of thousands of strokes, where serialising every
// sample would stall the pen and a single snapshot could outgrow the memory
// bound after a couple of hundred strokes.
import type { BoardState, PageRecord, StrokeRecord } from '../model/records';

export const MAX_HISTORY_ENTRIES = 24;
export const MAX_HISTORY_BYTES = 16 * 1024 * 1024;

/** Shown by the caller when there is nothing to undo or redo. */
export const NOTHING_TO_UNDO = '没有可撤销的内容';
export const NOTHING_TO_REDO = '没有可恢复的内容';

/**
 * Estimated bytes for each shared stroke reference: a slot in the snapshot's
 * own stroke list (8 bytes on a 64-bit engine, less with pointer compression)
 * with room for the list's spare capacity.
 */
export const SHARED_STROKE_BYTES = 16;

/** One page of a snapshot. */
export interface SnapshotPage {
  /** The page as JSON text with an empty `strokes` list: fields, shapes, imports. */
  readonly text: string;
  /** The page's stroke records, the same objects the board held. */
  readonly strokes: readonly StrokeRecord[];
}

/** The pages of the board at one moment. Frozen: nothing can edit it once taken. */
export interface PageSnapshot {
  readonly pages: readonly SnapshotPage[];
}

export interface HistoryLimits {
  maxEntries?: number;
  maxBytes?: number;
}

const isSnapshotPage = (value: unknown): value is SnapshotPage =>
  typeof value === 'object' &&
  value !== null &&
  typeof (value as SnapshotPage).text === 'string' &&
  Array.isArray((value as SnapshotPage).strokes);

export function isPageSnapshot(value: unknown): value is PageSnapshot {
  if (typeof value !== 'object' || value === null) return false;
  const pages = (value as PageSnapshot).pages;
  return Array.isArray(pages) && pages.every(isSnapshotPage);
}

/** A snapshot of `pages` that later edits of the board cannot reach. */
export function takeSnapshot(pages: readonly PageRecord[]): PageSnapshot {
  const snapshotPages = pages.map((page): SnapshotPage => {
    // The placeholder keeps `strokes` where it was among the page's keys.
    const text = JSON.stringify({ ...page, strokes: [] });
    return Object.freeze({ text, strokes: Object.freeze(page.strokes.slice()) });
  });
  return Object.freeze({ pages: Object.freeze(snapshotPages) });
}

/**
 * Fresh pages from a snapshot: new page objects, shape and import lists and
 * stroke lists, holding the snapshot's stroke records. The snapshot stays as
 * it was, so it can be restored again (undo, redo, undo).
 */
export function restoreSnapshot(snapshot: PageSnapshot): PageRecord[] {
  return snapshot.pages.map((entry) => {
    const page = JSON.parse(entry.text) as PageRecord;
    // Spread rather than slice: V8 copies a frozen list with slice on a slow path.
    page.strokes = [...entry.strokes];
    return page;
  });
}

/**
 * Estimated memory of a history entry. Text (the form snapshots once had)
 * counts two bytes per character. A snapshot counts what it holds beyond what
 * it shares with the board: two bytes per character of its copied text (page
 * fields, shapes, import items) and SHARED_STROKE_BYTES per stroke reference.
 * Stroke records themselves are not counted: the board holds them too. Once
 * erased, a stroke lives on only in snapshots, but every gesture adds at most
 * a few records, so what the stacks keep alive beyond the board is bounded by
 * the strokes the board held 24 steps ago. Anything else counts 0.
 */
export function estimateSnapshotBytes(snapshot: unknown): number {
  if (typeof snapshot === 'string') return snapshot.length * 2;
  if (!isPageSnapshot(snapshot)) return 0;
  let bytes = 0;
  for (const page of snapshot.pages) bytes += page.text.length * 2 + page.strokes.length * SHARED_STROKE_BYTES;
  return bytes;
}

/**
 * Appends `snapshot` to `stack` (oldest first), then drops the oldest entries
 * while the stack is over either bound. The newest entry always stays, so
 * trimming never empties a stack. Answers false, pushing nothing, when the
 * stack is not a list, the value is neither a snapshot nor text, or it alone
 * is over `maxBytes`.
 */
export function pushBoundedSnapshot(stack: unknown, snapshot: unknown, limits: HistoryLimits = {}): boolean {
  const maxEntries = limits.maxEntries ?? MAX_HISTORY_ENTRIES;
  const maxBytes = limits.maxBytes ?? MAX_HISTORY_BYTES;
  if (!Array.isArray(stack)) return false;
  if (typeof snapshot !== 'string' && !isPageSnapshot(snapshot)) return false;
  if (estimateSnapshotBytes(snapshot) > maxBytes) return false;

  stack.push(snapshot);
  let total = 0;
  for (const entry of stack) total += estimateSnapshotBytes(entry);
  while (stack.length > 1 && (stack.length > maxEntries || total > maxBytes)) {
    total -= estimateSnapshotBytes(stack.shift());
  }
  return true;
}

export type HistoryOutcome = 'empty' | 'restored';

/** The part of the board state history reads and replaces. */
export type HistoryState = Pick<BoardState, 'pages' | 'activePage'>;

/**
 * The undo and redo stacks of one open board. Held in memory only; the app
 * clears them when another board is loaded or a new one is created.
 *
 * Undo and redo swap `state.pages` and keep `activePage` on a page that
 * exists. The caller clears the selection, shows the message on 'empty', and
 * refreshes the screen on 'restored' (paper, layout, redraw, save).
 */
export class History {
  private readonly undoEntries: PageSnapshot[] = [];
  private readonly redoEntries: PageSnapshot[] = [];
  /** What the last pushHistory added, so dropLastPush never drops an older step. */
  private lastPush: PageSnapshot | null = null;

  constructor(private readonly limits: HistoryLimits = {}) {}

  get undoStack(): readonly PageSnapshot[] {
    return this.undoEntries;
  }

  get redoStack(): readonly PageSnapshot[] {
    return this.redoEntries;
  }

  /**
   * Records the pages before an edit. False when the snapshot is over the
   * memory bound: the coming change then cannot be undone. Does not touch
   * the redo stack: an import clears it only once it succeeds.
   */
  pushHistory(state: HistoryState): boolean {
    const snapshot = takeSnapshot(state.pages);
    const pushed = pushBoundedSnapshot(this.undoEntries, snapshot, this.limits);
    this.lastPush = pushed ? snapshot : null;
    return pushed;
  }

  /**
   * Takes back the snapshot of a gesture that changed nothing (an eraser
   * click that hit no stroke, a shape too small to keep). Does nothing when
   * the last push was refused or its entry is no longer the newest.
   */
  dropLastPush(): boolean {
    const newest = this.undoEntries[this.undoEntries.length - 1];
    if (!this.lastPush || newest !== this.lastPush) return false;
    this.undoEntries.pop();
    this.lastPush = null;
    return true;
  }

  clearRedo(): void {
    this.redoEntries.length = 0;
  }

  clear(): void {
    this.undoEntries.length = 0;
    this.redoEntries.length = 0;
    this.lastPush = null;
  }

  undo(state: HistoryState): HistoryOutcome {
    return this.swap(state, this.undoEntries, this.redoEntries);
  }

  redo(state: HistoryState): HistoryOutcome {
    return this.swap(state, this.redoEntries, this.undoEntries);
  }

  /**
   * Saves the current pages on `to` (when it fits; otherwise the state left
   * behind cannot be returned to) and puts the newest entry of `from` in place.
   */
  private swap(state: HistoryState, from: PageSnapshot[], to: PageSnapshot[]): HistoryOutcome {
    const snapshot = from.pop();
    if (!snapshot) return 'empty';
    pushBoundedSnapshot(to, takeSnapshot(state.pages), this.limits);
    state.pages = restoreSnapshot(snapshot);
    state.activePage = clampPageIndex(state.activePage, state.pages.length);
    return 'restored';
  }
}

function clampPageIndex(index: number, pageCount: number): number {
  const last = Math.max(0, pageCount - 1);
  if (!Number.isFinite(index)) return 0;
  return Math.min(Math.max(0, Math.trunc(index)), last);
}
