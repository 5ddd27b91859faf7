// Which board is in memory: the start-up read that replaces the first board
// by the stored one, and the switches of the documents dialog. A switch
// never goes ahead unless the board being left is safely in the database:
// the fallback copy holds only one board, so leaving a board that only
// lives there (or nowhere) would lose it.
import type { BoardModel } from '../model/board-model';
import { createBlankState, type BoardState } from '../model/records';
import type { Autosave } from './autosave';
import type { BoardStore, DocumentSummary } from './board-store';

export const LEAVE_NOT_SAVED = '当前文稿未能保存到本机，已停止切换，请检查浏览器隐私设置';

export interface SessionHooks {
  /** Ends any gesture in progress before the board is replaced. */
  endGesture(): void;
  /** The page width laid out on screen, for boards that have none yet. */
  logicalWidth(): number | null;
  showToast(text: string): void;
  /** The board chosen at start-up is in memory: it takes ink from now on. */
  boardReady(): void;
}

export type OpenOutcome = 'opened' | 'same' | 'missing' | 'not-saved';

export class DocumentSession {
  private loaded = false;

  constructor(
    private readonly model: BoardModel,
    private readonly store: BoardStore,
    private readonly autosave: Autosave,
    private readonly hooks: SessionHooks,
    /** Whether the board shown at start came from the fallback copy. */
    private readonly startedFromFallback: boolean,
  ) {}

  /** Whether the start-up read is done; until then the board on screen is only a placeholder. */
  get ready(): boolean {
    return this.loaded;
  }

  /**
   * The start-up read: the database's "current" board replaces the first
   * one. A fallback copy of the same document that is newer than "current"
   * (written while the page was unloading) wins instead. A fallback copy of
   * another document is first written as that document, so neither is lost.
   * The fallback copy is the newer of local storage's (shown since the start)
   * and the durable one, where the platform keeps one.
   * Autosave waits until the choice is made: a save of the placeholder board
   * shown meanwhile would replace "current" with it.
   */
  async startUp(): Promise<void> {
    let chosen = () => {};
    this.autosave.hold(new Promise<void>((done) => (chosen = done)));
    let save = false;
    try {
      save = await this.chooseBoard();
    } finally {
      this.loaded = true;
      chosen();
      this.hooks.boardReady();
    }
    if (save) await this.autosave.saveNow();
  }

  /**
   * The start-up that reads nothing: the blank board in memory is a new
   * document, saved as the one opened next, beside the stored ones, which
   * stay as they are (the page failed to start with them).
   */
  async startBlank(): Promise<void> {
    this.loaded = true;
    this.hooks.boardReady();
    await this.autosave.saveNow();
  }

  /** Puts the board to keep working on in memory; answers whether it is to be saved now. */
  private async chooseBoard(): Promise<boolean> {
    const first = this.model.state;
    const width = this.hooks.logicalWidth();
    const [stored, durable] = await Promise.all([this.store.hydrate(first, width), this.store.readDurableCopy(width)]);
    let fallback = this.startedFromFallback ? first : null;
    if (durable && (!fallback || Number(durable.updatedAt) > Number(fallback.updatedAt))) fallback = durable;
    const keepFallback = (save: boolean) => {
      if (fallback && fallback !== first) this.apply(fallback, 'load');
      return save;
    };
    // A read that failed says nothing about "current": writing the board in
    // memory now could replace the user's last board with a blank one.
    if (!stored && this.store.hydrateFailed) return keepFallback(false);
    const sameDocument = !!fallback && !!stored && fallback.documentId === stored.documentId;
    const fallbackWins = sameDocument && Number(fallback!.updatedAt) > Number(stored!.updatedAt);
    if (!stored || fallbackWins) return keepFallback(true);
    // The fallback board could not be kept elsewhere: it stays in memory.
    if (fallback && !sameDocument && (await this.store.save(fallback)) !== 'database') return keepFallback(true);
    this.apply(stored, 'load');
    this.autosave.markSaved();
    return true;
  }

  /** The stored documents, newest first; the board in memory is saved first. */
  async listDocuments(): Promise<DocumentSummary[]> {
    await this.autosave.saveNow();
    return this.store.listDocuments();
  }

  /** Starts a blank board; false when the board in memory could not be saved first. */
  async newDocument(): Promise<boolean> {
    if (!(await this.saveBeforeLeaving())) return false;
    this.apply(createBlankState(), 'new');
    await this.autosave.saveNow();
    return true;
  }

  async openDocument(documentId: string): Promise<OpenOutcome> {
    if (documentId === this.model.state.documentId) return 'same';
    if (!(await this.saveBeforeLeaving())) return 'not-saved';
    let board: BoardState | null = null;
    try {
      board = await this.store.readDocument(documentId, this.model.state, this.hooks.logicalWidth());
    } catch (error) {
      console.error('Reading a local document failed', error);
    }
    if (!board) return 'missing';
    this.apply(board, 'open');
    this.autosave.markSaved();
    await this.autosave.saveNow();
    return 'opened';
  }

  deleteDocument(documentId: string): Promise<void> {
    return this.store.deleteDocument(documentId);
  }

  private async saveBeforeLeaving(): Promise<boolean> {
    if ((await this.autosave.saveNow()) === 'database') return true;
    this.hooks.showToast(LEAVE_NOT_SAVED);
    return false;
  }

  private apply(board: BoardState, cause: 'load' | 'open' | 'new'): void {
    this.hooks.endGesture();
    this.model.replace(board, cause);
  }
}
