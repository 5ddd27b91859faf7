// The store's side of the board store: it owns the database connection and a
// copy of every stroke the page has sent, rebuilds the whole board from each
// save's delta and writes it. It runs inside the store's worker, or on the
// page itself where no worker can be started (and in tests). Every failure
// is answered as a message; nothing escapes as an unhandled error.

import type { BoardState } from '../model/records';
import {
  deleteBoardState,
  documentKey,
  getAsset,
  listDocumentSummaries,
  openAssetDb,
  readBoardState,
  saveAsset,
  writeBoardRecord,
} from './board-db';
import type {
  BoardDelta,
  ReadResult,
  StoreAnswer,
  StoreRequest,
  StoreValues,
  StrokeKeys,
} from './board-store-protocol';

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null;

/** A save named a stroke the store does not hold; the page resends everything. */
class LostStrokeError extends Error {}

interface Job {
  request: StoreRequest;
  reply: (answer: StoreAnswer) => void;
}

type SaveRequest = Extract<StoreRequest, { type: 'save' }>;
const isSave = (job: Job | undefined): job is Job & { request: SaveRequest } => job?.request?.type === 'save';

/**
 * Whether the save waiting next writes everything `job` would: the same
 * document, because each save also writes its document's own key.
 */
const supersedes = (next: Job | undefined, job: Job & { request: SaveRequest }): boolean =>
  isSave(next) && next.request.delta.board.documentId === job.request.delta.board.documentId;

function failure(id: number, error: unknown): StoreAnswer {
  return {
    id,
    ok: false,
    error: error instanceof Error ? error.message || error.name : String(error),
    ...(error instanceof LostStrokeError ? { lostStrokes: true } : {}),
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
  /** Keys given to strokes read from the database; the page's own keys look different. */
  private nextKey = 0;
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
      let answer: StoreAnswer;
      try {
        answer = { id: job.request.id, ok: true, value: await this.handle(job.request) };
      } catch (error) {
        answer = failure(job.request?.id, error);
      }
      // Answers go out in request order, so the page's copy ends with the last save's time.
      if (isSave(job)) this.settleSuperseded(answer);
      send(job, answer);
    }
    this.draining = false;
  }

  /** Superseded saves end as the write that included them ended. */
  private settleSuperseded(answer: StoreAnswer): void {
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

  private async handle(request: StoreRequest): Promise<StoreValues[keyof StoreValues]> {
    switch (request.type) {
      case 'hydrate':
        return this.adopt(await readBoardState(await this.db()));
      case 'read':
        return this.adopt(await readBoardState(await this.db(), documentKey(request.documentId)));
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
      default:
        throw new Error(`Unknown board store request: ${String((request as { type?: unknown })?.type)}`);
    }
  }

  /**
   * Keeps the strokes of a board just read, each under a new key, so that a
   * save of that board can name them instead of sending them back. The same
   * record appearing twice gets one key.
   */
  private adopt(state: unknown): ReadResult | null {
    if (!isObject(state)) return null;
    const seen = new Map<object, string>();
    const pages = Array.isArray(state.pages) ? state.pages : [];
    const strokeKeys: StrokeKeys = pages.map((page: unknown) => {
      if (!isObject(page) || !Array.isArray(page.strokes)) return null;
      return page.strokes.map((stroke: unknown) => {
        if (!isObject(stroke)) return null;
        let key = seen.get(stroke);
        if (key === undefined) {
          key = `w${(this.nextKey++).toString(36)}`;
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
  private merge(delta: BoardDelta): void {
    for (const [key, stroke] of delta.strokes) this.strokes.set(key, stroke);
    for (const key of delta.release) this.strokes.delete(key);
  }

  /** Merges a save's delta into the held strokes, rebuilds the board and writes it. */
  private async save(delta: BoardDelta): Promise<{ savedAt: number }> {
    this.merge(delta);
    const state = { ...delta.board } as BoardState;
    state.pages = delta.pages.map(({ fields, strokeKeys }) => {
      if (!strokeKeys) return fields as BoardState['pages'][number];
      const strokes = strokeKeys.map((key) => {
        if (!this.strokes.has(key)) throw new LostStrokeError(`Stroke ${key} is not held by the store`);
        return this.strokes.get(key);
      });
      return { ...fields, strokes } as BoardState['pages'][number];
    });
    await writeBoardRecord(await this.db(), state, delta.savedAt);
    return { savedAt: delta.savedAt };
  }
}

/** What the documents list needs of a stored document, without its strokes. */
