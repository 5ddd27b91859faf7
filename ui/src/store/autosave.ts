// Autosave: every change of the board schedules a save 380 ms later, so a
// burst of changes is one write (yet no change waits more than two seconds,
// however long the burst); hiding or leaving the page saves at once,
// and a save that may not finish in time is also kept in local storage.
import type { BoardModel } from '../model/board-model';
import type { BoardStore, SaveResult } from './board-store';

const SAVE_DELAY_MS = 380;
/**
 * The longest a change waits for its save while further changes keep
 * restarting the delay above. An import run places a page every second or
 * so and steady writing commits strokes closer together than the delay, so
 * without a limit nothing was saved until they paused, and a crash lost all
 * of it. Two seconds (about five delays) still makes one write of a burst of
 * strokes, and a save posts only what changed.
 */
export const MAX_SAVE_WAIT_MS = 2000;

/** Where autosave reports to the user. */
export interface SaveFeedback {
  /** The top bar's save indicator. */
  showSaveState(text: string): void;
  showToast(text: string): void;
}

export class Autosave {
  private timer: ReturnType<typeof setTimeout> | 0 = 0;
  /** Started by the first change since the last save and never restarted: the latest the save may come. */
  private deadline: ReturnType<typeof setTimeout> | 0 = 0;
  private inFlight = 0;
  /** Saves wait for this: until the stored board is in memory, the board shown is only a placeholder. */
  private gate: Promise<unknown> = Promise.resolve();
  /** Counts the board's changes; `savedRevision` is the count the database holds. */
  private revision = 0;
  private savedRevision = 0;

  constructor(
    private readonly model: BoardModel,
    private readonly store: BoardStore,
    private readonly feedback: SaveFeedback,
  ) {}

  /** Follows the model's changes from now on. */
  start(): void {
    this.model.subscribe(() => {
      this.revision++;
      this.schedule();
    });
  }

  /** The board in memory is exactly what the database holds (it was just read from there). */
  markSaved(): void {
    this.savedRevision = this.revision;
  }

  /** Whether the board in memory has changes the database may not hold yet. */
  get unsaved(): boolean {
    return this.revision !== this.savedRevision;
  }

  /** Whether a save is waiting for its timer. */
  get scheduled(): boolean {
    return this.timer !== 0;
  }

  /** Saves started and not yet answered. */
  get savesInFlight(): number {
    return this.inFlight;
  }

  schedule(): void {
    this.feedback.showSaveState('正在保存…');
    if (this.timer) clearTimeout(this.timer);
    this.timer = setTimeout(() => void this.saveNow(), SAVE_DELAY_MS);
    if (!this.deadline) this.deadline = setTimeout(() => void this.saveNow(), MAX_SAVE_WAIT_MS);
  }

  /** Holds every save (also ones already waiting) until `until` settles. */
  hold(until: Promise<unknown>): void {
    const before = this.gate;
    this.gate = Promise.all([before, until.catch(() => undefined)]);
  }

  /** Saves the board in memory now; the board is read only once nothing holds saves back. */
  async saveNow(): Promise<SaveResult> {
    if (this.timer) clearTimeout(this.timer);
    if (this.deadline) clearTimeout(this.deadline);
    this.timer = 0;
    this.deadline = 0;
    this.inFlight++;
    try {
      // A gate added while this save waits holds it too.
      for (let gate = this.gate; ; gate = this.gate) {
        await gate;
        if (gate === this.gate) break;
      }
      let saving = this.revision;
      const result = await this.store.save(() => {
        saving = this.revision;
        return this.model.state;
      });
      if (result === 'database') this.savedRevision = Math.max(this.savedRevision, saving);
      if (result === 'failed') {
        this.feedback.showSaveState('本机存储不可用');
        this.feedback.showToast('无法写入本机存储，请检查浏览器隐私设置');
      } else {
        this.feedback.showSaveState('已保存到本机');
      }
      return result;
    } finally {
      this.inFlight--;
    }
  }

  /** Hiding or leaving the page saves at once. */
  bindSaveOnHide(doc: Document): void {
    const leave = () => {
      // A board just read and left unchanged needs no copy, however large it is.
      const pending = (this.timer !== 0 || this.inFlight > 0) && this.unsaved;
      if (pending) this.store.keepFallbackCopy(this.model.state);
      if (this.timer) void this.saveNow();
    };
    doc.addEventListener('visibilitychange', () => {
      if (doc.visibilityState === 'hidden') leave();
    });
    doc.defaultView?.addEventListener('pagehide', leave);
  }
}
