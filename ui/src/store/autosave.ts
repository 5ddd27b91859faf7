// Autosave: every change of the board schedules a save 380 ms later, so a
// burst of changes is one write; hiding or leaving the page saves at once,
// and a save that may not finish in time is also kept in local storage.
import type { BoardModel } from '../model/board-model';
import type { BoardStore, SaveResult } from './board-store';

const SAVE_DELAY_MS = 380;

/** Where autosave reports to the user. */
export interface SaveFeedback {
  /** The top bar's save indicator. */
  showSaveState(text: string): void;
  showToast(text: string): void;
}

export class Autosave {
  private timer = 0;
  private inFlight = 0;

  constructor(
    private readonly model: BoardModel,
    private readonly store: BoardStore,
    private readonly feedback: SaveFeedback,
  ) {}

  /** Follows the model's changes from now on. */
  start(): void {
    this.model.subscribe(() => this.schedule());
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
    clearTimeout(this.timer);
    this.timer = window.setTimeout(() => void this.saveNow(), SAVE_DELAY_MS);
  }

  /** Saves the board in memory now; the board is read only once the start-up read is done. */
  async saveNow(): Promise<SaveResult> {
    clearTimeout(this.timer);
    this.timer = 0;
    this.inFlight++;
    try {
      const result = await this.store.save(() => this.model.state);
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
      const pending = this.timer !== 0 || this.inFlight > 0;
      if (pending) this.store.keepFallbackCopy(this.model.state);
      if (this.timer) void this.saveNow();
    };
    doc.addEventListener('visibilitychange', () => {
      if (doc.visibilityState === 'hidden') leave();
    });
    doc.defaultView?.addEventListener('pagehide', leave);
  }
}
