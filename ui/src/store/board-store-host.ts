// The store's side of the board store: it owns the database connection and a
// copy of every stroke the page has sent, and writes each save's delta: the
// board's small record and only the strokes the database lacks. It runs inside the store's worker, or on the
// page itself where no worker can be started (and in tests). Every failure
// is answered as a message; nothing escapes as an unhandled error.

import { uid } from '../model/records';
import {
  CURRENT_KEY,
  deleteBoardState,
  documentKey,
  getAsset,
  listDocumentSummaries,
  MissingStrokeError,
  openAssetDb,
  readBoardState,
  removeUnreferencedAssets,
  saveAsset,
  writeBoard,
  type StoredBoard,
} from './board-db';
import type {
  BoardDelta,
  FinalAnswer,
  ReadResult,
  StoreAnswer,
  StoreRequest,
  StoreValues,
  StrokeKeys,
} from './board-store-protocol';

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null;

interface Job {
  request: StoreRequest;
  reply: (answer: StoreAnswer) => void;
}

type SaveRequest = Extract<StoreRequest, { type: 'save' }>;

/** Stroke records per message when a board read goes to the page. */
const STROKES_PER_PART = 64;

const isRead = (job: Job): boolean => job.request?.type === 'hydrate' || job.request?.type === 'read';
const isSave = (job: Job | undefined): job is Job & { request: SaveRequest } => job?.request?.type === 'save';

/**
 * Whether the save waiting next writes everything `job` would: the same
 * document, because each save also writes its document's own key.
 */
const supersedes = (next: Job | undefined, job: Job & { request: SaveRequest }): boolean =>
  isSave(next) && next.request.delta.board.documentId === job.request.delta.board.documentId;

function failure(id: number, error: unknown): FinalAnswer {
  return {
    id,
    ok: false,
    error: error instanceof Error ? error.message || error.name : String(error),
    ...(error instanceof MissingStrokeError ? { lostStrokes: true } : {}),
  };
}

function send(job: Job, answer: StoreAnswer): void {
  try {
    job.reply(answer);
  } catch {
    // Nothing can be answered (the page is gone); the next request goes on.
  }
}

export class BoardStoreHost {
  /** Every stroke the page may still refer to, by the key it was sent under. */
  private readonly strokes = new Map<string, unknown>();
  /**
   * Keys given to strokes of boards stored whole by earlier versions. Stored
   * keys outlive this run, so they carry a tag of their own.
   */
  private nextKey = 0;
  private readonly keyTag = uid().slice(0, 8);
  /** Requests not handled yet, in arrival order. */
  private readonly inbox: Job[] = [];
  private draining = false;
  /** Saves merged but not written themselves: the next write includes their board. */
  private superseded: Job[] = [];

  constructor(private readonly factory: IDBFactory | null | undefined) {}

  /**
   * Queues one request; its answer goes to `reply`. Requests are handled one
   * after the other in arrival order, which is what makes the last save win
   * and makes saves wait for the start-up read: each transaction is created
   * only after the one before has settled.
   */
  receive(request: StoreRequest, reply: (answer: StoreAnswer) => void): void {
    this.inbox.push({ request, reply });
    if (!this.draining) void this.drain();
  }

  private async drain(): Promise<void> {
    this.draining = true;
    for (let job = this.inbox.shift(); job; job = this.inbox.shift()) {
      if (isSave(job) && supersedes(this.inbox[0], job)) {
        // Writing a large board takes a while; when a newer save of the same
        // board is already waiting, only that one is written (it holds
        // everything this one did), so saves cannot pile up behind a slow disk.
        try {
          this.merge(job.request.delta);
          this.superseded.push(job);
        } catch (error) {
          send(job, failure(job.request.id, error));
        }
        continue;
      }
      let answer: FinalAnswer;
      try {
        const value = await this.handle(job);
        answer = { id: job.request.id, ok: true, value: isRead(job) ? this.sendAhead(job, value as ReadResult | null) : value };
      } catch (error) {
        answer = failure(job.request?.id, error);
      }
      // Answers go out in request order, so the page's copy ends with the last save's time.
      if (isSave(job)) this.settleSuperseded(answer);
      send(job, answer);
    }
    this.draining = false;
  }

  /**
   * Sends the strokes of a board just read ahead in parts, so that no single
   * message takes long to copy on either side; answers what is left to send.
   */
  private sendAhead(job: Job, result: ReadResult | null): ReadResult | null {
    if (!result || result.strokesSentAhead || !isObject(result.state) || !Array.isArray(result.state.pages)) return result;
    const strokes: unknown[] = [];
    const pages = result.state.pages.map((page: unknown) => {
      if (!isObject(page) || !Array.isArray(page.strokes)) return page;
      strokes.push(...page.strokes);
      return { ...page, strokes: page.strokes.length };
    });
    for (let at = 0; at < strokes.length; at += STROKES_PER_PART) {
      send(job, { id: job.request.id, part: strokes.slice(at, at + STROKES_PER_PART) });
    }
    return { ...result, state: { ...result.state, pages }, strokesSentAhead: 'in-order' };
  }

  /** Superseded saves end as the write that included them ended. */
  private settleSuperseded(answer: FinalAnswer): void {
    for (const job of this.superseded) {
      const { id, delta } = job.request as SaveRequest;
      send(job, answer.ok ? { id, ok: true, value: { savedAt: delta.savedAt } } : { ...answer, id });
    }
    this.superseded = [];
  }

  /** The number of stroke records held, for tests and diagnostics. */
  get heldStrokeCount(): number {
    return this.strokes.size;
  }

  private db(): Promise<IDBDatabase> {
    return openAssetDb(this.factory);
  }

  private async handle(job: Job): Promise<StoreValues[keyof StoreValues]> {
    const { request } = job;
    switch (request.type) {
      case 'hydrate':
        return this.read(job, CURRENT_KEY);
      case 'read':
        return this.read(job, documentKey(request.documentId));
      case 'hold-strokes':
        this.merge({ strokes: request.strokes, release: [] });
        return null;
      case 'save':
        return this.save(request.delta);
      case 'list':
        return listDocumentSummaries(await this.db());
      case 'delete':
        await deleteBoardState(await this.db(), request.documentId);
        return null;
      case 'save-asset':
        return saveAsset(await this.db(), request.blob, request.key);
      case 'get-asset':
        return getAsset(await this.db(), request.key);
      case 'remove-unreferenced-assets':
        return removeUnreferencedAssets(await this.db(), request.keep);
      default:
        throw new Error(`Unknown board store request: ${String((request as { type?: unknown })?.type)}`);
    }
  }

  /**
   * Reads a board. The strokes of a board kept one by one go to the page as
   * they are read, so that the page unpacks them while the rest is read.
   */
  private async read(job: Job, key: string): Promise<ReadResult | null> {
    const stored = await readBoardState(await this.db(), key, (keys, strokes) => {
      keys.forEach((strokeKey, i) => this.strokes.set(strokeKey, strokes[i]));
      send(job, { id: job.request.id, part: strokes, keys });
    });
    if (stored?.handedOver) return { state: stored.state, strokeKeys: stored.strokeKeys ?? [], strokesSentAhead: 'by-key' };
    return this.adopt(stored);
  }

  /**
   * Keeps the strokes of a board just read under their stored keys (a board
   * stored whole gets new ones), so that a save of that board can name them
   * instead of sending them back. The same record appearing twice gets one key.
   */
  private adopt(stored: StoredBoard | null): ReadResult | null {
    if (!stored || !isObject(stored.state)) return null;
    const { state } = stored;
    const seen = new Map<object, string>();
    const pages = Array.isArray(state.pages) ? state.pages : [];
    const strokeKeys: StrokeKeys = pages.map((page: unknown, pageIndex) => {
      if (!isObject(page) || !Array.isArray(page.strokes)) return null;
      const storedKeys = stored.strokeKeys?.[pageIndex];
      return page.strokes.map((stroke: unknown, index) => {
        if (!isObject(stroke)) return null;
        let key = seen.get(stroke);
        if (key === undefined) {
          key = storedKeys?.[index] ?? `w${this.keyTag}.${(this.nextKey++).toString(36)}`;
          seen.set(stroke, key);
          this.strokes.set(key, stroke);
        }
        return key;
      });
    });
    return { state, strokeKeys };
  }

  /**
   * Takes in the strokes a save sent and forgets the ones it released (the
   * page never releases a key the same save refers to).
   */
  private merge(delta: Pick<BoardDelta, 'strokes' | 'release'>): void {
    for (const [key, stroke] of delta.strokes) this.strokes.set(key, stroke);
    for (const key of delta.release) this.strokes.delete(key);
  }

  /** Merges a save's delta into the held strokes and writes what the database lacks. */
  private async save(delta: BoardDelta): Promise<{ savedAt: number }> {
    this.merge(delta);
    const pages = delta.pages.map(({ fields, strokeKeys }) => ({ fields, strokeKeys }));
    await writeBoard(await this.db(), { board: delta.board, pages, savedAt: delta.savedAt, strokes: this.strokes });
    return { savedAt: delta.savedAt };
  }
}
