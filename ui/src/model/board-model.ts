// The board model: the only code that changes the board. A change is an
// edit: begun (an undoable edit lets the undo history take its snapshot
// then), a few operations, then committed or cancelled. Each edit tells its
// followers what it did as one typed change; history, autosave and the
// layers follow those changes instead of being called by every tool.
//
// Operations apply at once, so the board in memory is always what the user
// sees. A long edit (an eraser sweep) may publish part of its work early so
// the screen follows the pointer; the edit still forms one undo step.
import type { BoardChange, BoardField, ChangeListener, PageField, ReplaceCause } from './board-change';
import type { BoardState, ImportItem, PageRecord, ShapeRecord, StrokeRecord } from './records';

/** The undo history as the model sees it. */
export interface EditRecorder {
  /** Remembers the pages before an undoable edit. */
  begin(state: BoardState): void;
  /** The edit changed the board: its snapshot becomes an undo step and the redo list empties. */
  keep(): void;
  /** The edit changed nothing: its snapshot is forgotten. */
  drop(): void;
  /** Replaces the pages by the previous (or next) step; false when there is none. */
  undo(state: BoardState): boolean;
  redo(state: BoardState): boolean;
  /** Forgets every step (another board was opened). */
  clear(): void;
  /** Where the history stands now, so that steps recorded later can be told apart. */
  mark(): RecorderMark;
  /**
   * Records one step for a run of edits begun at `mark`: the board as it is
   * now with `takeBack` applied. Steps recorded since `mark` get `takeBack`
   * too, so none of them brings back part of the run.
   */
  recordRun(state: BoardState, mark: RecorderMark, takeBack: (pages: PageRecord[]) => void, clearRedo: boolean): void;
}

/** A recorder's own token for a moment in its history. */
export type RecorderMark = unknown;

/**
 * A long run of edits that the user may keep writing through (an import of
 * many pages). Its edits are not undoable one by one; when it ends, one undo
 * step takes back what it did.
 */
export interface EditRun {
  /**
   * Ends the run. `takeBack` removes the run's work from a copy of the pages;
   * `clearRedo` says whether the redo list empties as after any other change.
   */
  end(takeBack: (pages: PageRecord[]) => void, options: { clearRedo: boolean }): void;
  /** Ends the run leaving no undo step (it changed nothing). */
  abandon(): void;
}

export interface EditOptions {
  /** Whether the edit becomes an undo step (page growth and renaming do not). Default true. */
  undoable?: boolean;
  /**
   * Whether the undo step stays even when the edit changed nothing: a press
   * that grabs a shape is a step of its own whether or not it moves it.
   */
  keepStep?: boolean;
}

export class BoardModel {
  private board: BoardState;
  private readonly listeners = new Set<ChangeListener>();
  private recorder: EditRecorder | null = null;
  private undoableEdit: Edit | null = null;
  /** Runs that ended while an undoable edit was open: recorded once it ends. */
  private endedRuns: (() => void)[] = [];

  constructor(board: BoardState) {
    this.board = board;
  }

  /** The board in memory. Read it freely; change it only through an edit. */
  get state(): BoardState {
    return this.board;
  }

  /** The active page. */
  get page(): PageRecord {
    return this.board.pages[this.board.activePage];
  }

  subscribe(listener: ChangeListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  useRecorder(recorder: EditRecorder | null): void {
    this.recorder = recorder;
  }

  /**
   * Starts an edit of the active page. Only one undoable edit runs at a
   * time: whoever starts a command ends the gesture in progress first.
   */
  begin(options: EditOptions = {}): Edit {
    const undoable = options.undoable ?? true;
    if (undoable && this.undoableEdit) throw new Error('An undoable edit is already open');
    const edit = new Edit(this, this.page, undoable, options.keepStep ?? false);
    if (undoable) {
      this.undoableEdit = edit;
      this.recorder?.begin(this.board);
    }
    return edit;
  }

  /** Runs one whole edit. */
  edit(apply: (edit: Edit) => void, options: EditOptions = {}): void {
    const edit = this.begin(options);
    try {
      apply(edit);
    } finally {
      edit.commit();
    }
  }

  /**
   * Starts a run of edits made with `{ undoable: false }` that becomes one
   * undo step at its end. Undoable edits may come and go meanwhile: the
   * steps they leave are revised at the end so they never hold part of the
   * run. Another board opened meanwhile ends the run's claim on history.
   */
  beginRun(): EditRun {
    const mark = this.recorder?.mark();
    const board = this.board;
    let ended = false;
    return {
      end: (takeBack, { clearRedo }) => {
        if (ended) return;
        ended = true;
        const record = () => {
          if (this.board === board) this.recorder?.recordRun(this.board, mark, takeBack, clearRedo);
        };
        // An edit in progress (a stroke being erased) finishes its own step first.
        if (this.undoableEdit) this.endedRuns.push(record);
        else record();
      },
      abandon: () => {
        ended = true;
      },
    };
  }

  /** Makes another board the one in memory; the undo history starts over. */
  replace(board: BoardState, cause: Extract<ReplaceCause, 'load' | 'open' | 'new'>): void {
    if (this.undoableEdit) throw new Error('Cannot replace the board during an edit');
    this.board = board;
    this.recorder?.clear();
    this.emit({ type: 'replaced', cause });
  }

  /** One step back through the undo history; false when there is none. */
  undo(): boolean {
    return this.step('undo');
  }

  redo(): boolean {
    return this.step('redo');
  }

  private step(cause: 'undo' | 'redo'): boolean {
    if (this.undoableEdit) throw new Error('Cannot step through history during an edit');
    const moved = cause === 'undo' ? this.recorder?.undo(this.board) : this.recorder?.redo(this.board);
    if (moved) this.emit({ type: 'replaced', cause });
    return Boolean(moved);
  }

  /** @internal Called by an edit when it ends. */
  finish(edit: Edit, changed: boolean): void {
    if (edit !== this.undoableEdit) return;
    this.undoableEdit = null;
    if (changed || edit.keepsStep) this.recorder?.keep();
    else this.recorder?.drop();
    for (const record of this.endedRuns.splice(0)) record();
  }

  /** @internal */
  emit(change: BoardChange): void {
    for (const listener of [...this.listeners]) listener(change);
  }
}

/** One edit of the board. Operations after commit or cancel throw. */
export class Edit {
  private added: StrokeRecord[] = [];
  private removed: StrokeRecord[] = [];
  private pageFields = new Set<PageField>();
  private boardFields = new Set<BoardField>();
  private changedAtAll = false;
  private closed = false;

  constructor(
    private readonly model: BoardModel,
    /** The page this edit works on. */
    readonly page: PageRecord,
    readonly undoable: boolean,
    /** Whether its undo step stays when it changed nothing. */
    readonly keepsStep = false,
  ) {}

  get open(): boolean {
    return !this.closed;
  }

  /** Whether the edit has changed anything so far. */
  get changed(): boolean {
    return this.changedAtAll || this.hasPending();
  }

  addStrokes(strokes: readonly StrokeRecord[]): void {
    this.check();
    if (!strokes.length) return;
    this.page.strokes.push(...strokes);
    this.added.push(...strokes);
  }

  /** Takes these stroke records (by identity) off the page; answers the ones that were on it. */
  removeStrokes(strokes: Iterable<StrokeRecord>): StrokeRecord[] {
    this.check();
    const gone = new Set(strokes);
    if (!gone.size) return [];
    const kept: StrokeRecord[] = [];
    const removed: StrokeRecord[] = [];
    for (const stroke of this.page.strokes) (gone.has(stroke) ? removed : kept).push(stroke);
    if (!removed.length) return removed;
    this.page.strokes = kept;
    // A stroke added and removed within one publish never reached anyone.
    const addedNow = new Set(this.added);
    for (const stroke of removed) {
      if (addedNow.has(stroke)) this.added.splice(this.added.indexOf(stroke), 1);
      else this.removed.push(stroke);
    }
    return removed;
  }

  setPaper(style: string): void {
    this.setPageField('paper', style);
  }

  setBackground(key: string): void {
    this.setPageField('background', key);
  }

  setHeight(height: number): void {
    this.setPageField('height', height);
  }

  setAutoBlankPageAdded(added: boolean): void {
    this.setPageField('autoBlankPageAdded', added);
  }

  replaceShapes(shapes: ShapeRecord[]): void {
    this.setPageField('shapes', shapes);
  }

  replaceImports(items: ImportItem[]): void {
    this.setPageField('imports', items);
  }

  setName(name: string): void {
    this.setBoardField('name', name);
  }

  /** The camera and microphone chosen for this board; other fields of the record travel along. */
  setMediaDevices(devices: { cameraId: string; microphoneId: string }): void {
    this.check();
    const current = this.model.state.mediaDevices;
    if (current.cameraId === devices.cameraId && current.microphoneId === devices.microphoneId) return;
    this.setBoardField('mediaDevices', { ...current, cameraId: devices.cameraId, microphoneId: devices.microphoneId });
  }

  setCoordinateWidth(width: number): void {
    this.setBoardField('coordinateWidth', width);
  }

  /** Makes another page the active one (the edit's own page stays the one it began on). */
  setActivePage(index: number): void {
    this.setBoardField('activePage', index);
  }

  /** Tells the followers what happened since the last publish; the edit stays open. */
  publish(): void {
    this.check();
    this.emit(false);
  }

  /** Ends the edit and tells what is left to tell. */
  commit(): void {
    this.check();
    this.closed = true;
    const changed = this.changed;
    this.model.finish(this, changed);
    this.emit(true);
  }

  /**
   * Ends an edit that should leave no trace. An edit that already changed
   * the board (half an eraser sweep) is kept as one step instead: what the
   * user saw happen stays undoable rather than being half taken back.
   */
  cancel(): void {
    if (this.closed) return;
    if (this.changed) {
      this.commit();
      return;
    }
    this.closed = true;
    this.model.finish(this, false);
  }

  private setPageField<K extends PageField>(field: K, value: PageRecord[K]): void {
    this.check();
    if (this.page[field] === value) return;
    this.page[field] = value;
    this.pageFields.add(field);
  }

  private setBoardField<K extends BoardField>(field: K, value: BoardState[K]): void {
    this.check();
    const board = this.model.state;
    if (board[field] === value) return;
    board[field] = value;
    this.boardFields.add(field);
  }

  private hasPending(): boolean {
    return this.added.length > 0 || this.removed.length > 0 || this.pageFields.size > 0 || this.boardFields.size > 0;
  }

  private emit(final: boolean): void {
    if (!this.hasPending()) return;
    const change: BoardChange = {
      type: 'edited',
      page: this.page,
      added: this.added,
      removed: this.removed,
      pageFields: this.pageFields,
      boardFields: this.boardFields,
      undoable: this.undoable,
      final,
    };
    this.changedAtAll = true;
    this.added = [];
    this.removed = [];
    this.pageFields = new Set();
    this.boardFields = new Set();
    this.model.emit(change);
  }

  private check(): void {
    if (this.closed) throw new Error('This edit has already ended');
  }
}
