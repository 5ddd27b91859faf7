// Undo and redo over snapshots of the board's pages. Every editing gesture or
// command pushes a snapshot before it changes anything; undo swaps the pages
// for the newest snapshot and redo swaps them back, so no operation needs
// undo logic of its own. Snapshots share stroke records with the board (see
// snapshots.ts); each stack is bounded by its number of entries and by the
// memory it keeps alive, which includes the strokes only history still holds
// (see snapshot-stack.ts).
import type { BoardState } from '../model/records';
import { BoardStrokes, SnapshotStack, strokeListsOf, type StackBounds } from './snapshot-stack';
import { estimateSnapshotBytes, isPageSnapshot, restoreSnapshot, reviseSnapshot, takeSnapshot, type PageSnapshot } from './snapshots';
import type { PageRecord } from '../model/records';

export {
  SAMPLE_BYTES,
  SHARED_STROKE_BYTES,
  STROKE_RECORD_BYTES,
  estimateSnapshotBytes,
  estimateStrokeBytes,
  isPageSnapshot,
  restoreSnapshot,
  takeSnapshot,
  type PageSnapshot,
  type SnapshotPage,
} from './snapshots';

export const MAX_HISTORY_ENTRIES = 24;
export const MAX_HISTORY_BYTES = 16 * 1024 * 1024;

/** Shown by the caller when there is nothing to undo or redo. */
export const NOTHING_TO_UNDO = '没有可撤销的内容';
export const NOTHING_TO_REDO = '没有可恢复的内容';

export interface HistoryLimits {
  maxEntries?: number;
  maxBytes?: number;
}

const boundsOf = (limits: HistoryLimits): StackBounds => ({
  maxEntries: limits.maxEntries ?? MAX_HISTORY_ENTRIES,
  maxBytes: limits.maxBytes ?? MAX_HISTORY_BYTES,
});

/**
 * Appends `snapshot` to `stack` (oldest first), then drops the oldest entries
 * while the stack is over either bound. The newest entry always stays, so
 * trimming never empties a stack. Answers false, pushing nothing, when the
 * stack is not a list, the value is neither a snapshot nor text, or it alone
 * is over `maxBytes`. Each entry counts its own estimate only: a plain list
 * cannot tell which strokes the board still holds. History's stacks also
 * count the strokes only they keep alive.
 */
export function pushBoundedSnapshot(stack: unknown, snapshot: unknown, limits: HistoryLimits = {}): boolean {
  const { maxEntries, maxBytes } = boundsOf(limits);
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
 *
 * History sees the board at every push, undo and redo, and holds both stacks
 * to their bounds against it then. Strokes erased in between count from the
 * next of these on; until then they were on the board a moment before, so
 * what history keeps alive beyond the board never exceeds the bound by more
 * than one gesture's worth.
 */
export class History {
  private readonly undoEntries = new SnapshotStack();
  private readonly redoEntries = new SnapshotStack();
  /** The board as history last saw it: at the last push, undo or redo. */
  private readonly board = new BoardStrokes();
  private readonly bounds: StackBounds;
  /** What the last pushHistory added, so dropLastPush never drops an older step. */
  private lastPush: PageSnapshot | null = null;

  constructor(limits: HistoryLimits = {}) {
    this.bounds = boundsOf(limits);
  }

  get undoStack(): readonly PageSnapshot[] {
    return this.undoEntries.entries;
  }

  get redoStack(): readonly PageSnapshot[] {
    return this.redoEntries.entries;
  }

  /**
   * Estimated bytes each stack keeps alive beyond the board as history last
   * saw it: the copied page text, the stroke references, and the strokes
   * only history still holds.
   */
  estimateBytes(): { undo: number; redo: number } {
    return { undo: this.undoEntries.estimateBytes(this.board), redo: this.redoEntries.estimateBytes(this.board) };
  }

  /**
   * Records the pages before an edit. False when the snapshot is over the
   * memory bound: the coming change then cannot be undone. Both stacks are
   * then held to their bounds against the board as it is now, so strokes
   * erased since the last push count in full. Does not clear the redo
   * stack: an import clears it only once it succeeds.
   */
  pushHistory(state: HistoryState): boolean {
    const snapshot = takeSnapshot(state.pages);
    const change = this.board.see(strokeListsOf(snapshot));
    const pushed = this.undoEntries.push(snapshot, this.board, this.bounds, change);
    this.redoEntries.fit(this.board, this.bounds);
    this.lastPush = pushed ? snapshot : null;
    return pushed;
  }

  /**
   * Takes back the snapshot of a gesture that changed nothing (an eraser
   * click that hit no stroke, a shape too small to keep). Does nothing when
   * the last push was refused or its entry is no longer the newest.
   */
  dropLastPush(): boolean {
    const entries = this.undoEntries.entries;
    if (!this.lastPush || entries[entries.length - 1] !== this.lastPush) return false;
    this.undoEntries.pop();
    this.lastPush = null;
    return true;
  }

  /** The undo steps there are now, to tell later ones apart (see recordRun). */
  mark(): ReadonlySet<PageSnapshot> {
    return new Set(this.undoEntries.entries);
  }

  /**
   * Records one step for a run of edits that were not undoable one by one
   * (an import run the user kept writing through): the pages as they are
   * now with `takeBack` applied. Steps recorded since `mark` get `takeBack`
   * too, so undoing a stroke drawn during the run never brings back part of
   * it. False when the step is over the memory bound.
   */
  recordRun(state: HistoryState, mark: ReadonlySet<PageSnapshot>, takeBack: (pages: PageRecord[]) => void, clearRedo: boolean): boolean {
    this.undoEntries.revise((entry) => (mark.has(entry) ? entry : reviseSnapshot(entry, takeBack)));
    const before = reviseSnapshot(takeSnapshot(state.pages), takeBack);
    if (clearRedo) this.redoEntries.clear();
    const pushed = this.undoEntries.push(before, this.board, this.bounds, this.board.see(strokeListsOf(before)));
    this.redoEntries.fit(this.board, this.bounds);
    this.lastPush = null;
    return pushed;
  }

  clearRedo(): void {
    this.redoEntries.clear();
  }

  clear(): void {
    this.undoEntries.clear();
    this.redoEntries.clear();
    this.board.reset();
    this.lastPush = null;
  }

  undo(state: HistoryState): HistoryOutcome {
    return this.swap(state, this.undoEntries, this.redoEntries);
  }

  redo(state: HistoryState): HistoryOutcome {
    return this.swap(state, this.redoEntries, this.undoEntries);
  }

  /**
   * Puts the newest entry of `from` in place and saves the pages left behind
   * on `to` (when they fit; otherwise that state cannot be returned to). The
   * strokes of the pages left behind may now be held by history alone, so
   * both stacks are held to their bounds against the restored board.
   */
  private swap(state: HistoryState, from: SnapshotStack, to: SnapshotStack): HistoryOutcome {
    const snapshot = from.pop();
    if (!snapshot) return 'empty';
    const leaving = takeSnapshot(state.pages);
    state.pages = restoreSnapshot(snapshot);
    state.activePage = clampPageIndex(state.activePage, state.pages.length);
    this.board.see(strokeListsOf(snapshot));
    to.push(leaving, this.board, this.bounds);
    from.fit(this.board, this.bounds);
    return 'restored';
  }
}

function clampPageIndex(index: number, pageCount: number): number {
  const last = Math.max(0, pageCount - 1);
  if (!Number.isFinite(index)) return 0;
  return Math.min(Math.max(0, Math.trunc(index)), last);
}
