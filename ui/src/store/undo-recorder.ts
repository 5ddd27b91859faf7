// The undo history behind the board model: a snapshot when an undoable edit
// begins (which also empties the redo list), kept as a step when the edit
// changed the board, forgotten when it did not (an eraser press that hit
// nothing leaves the undo list as it was).
import type { EditRecorder, RecorderMark } from '../model/board-model';
import type { BoardState, PageRecord } from '../model/records';
import type { PageSnapshot } from './snapshots';
import type { History } from './history';

export class UndoRecorder implements EditRecorder {
  /** Whether the open edit's snapshot fitted the memory bound. */
  private pushed = false;

  constructor(readonly history: History) {}

  begin(state: BoardState): void {
    this.pushed = this.history.pushHistory(state);
    this.history.clearRedo();
  }

  keep(): void {
    this.pushed = false;
  }

  drop(): void {
    if (this.pushed) this.history.dropLastPush();
    this.pushed = false;
  }

  undo(state: BoardState): boolean {
    return this.history.undo(state) === 'restored';
  }

  redo(state: BoardState): boolean {
    return this.history.redo(state) === 'restored';
  }

  mark(): RecorderMark {
    return this.history.mark();
  }

  recordRun(state: BoardState, mark: RecorderMark, takeBack: (pages: PageRecord[]) => void, clearRedo: boolean): void {
    this.history.recordRun(state, mark as ReadonlySet<PageSnapshot>, takeBack, clearRedo);
  }

  clear(): void {
    this.history.clear();
    this.pushed = false;
  }
}
