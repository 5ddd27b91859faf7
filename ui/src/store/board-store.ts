// The page's side of the local board store. Boards live only on this machine:
// in the database (written by the store's worker), or, while the database
// cannot be written, as JSON text in local storage. The app object calls this
// for the start-up read, autosave and the documents dialog.
//
// Saving a board of thousands of strokes used to clone all of it on the
// page's thread and froze the page; now each save posts only what changed
// (see StrokeLedger), in parts when that is much, and the worker writes only
// what the database lacks.

import type { BoardState } from '../model/records';
import { createBlankState, uid } from '../model/records';
import { normalizeSavedState, readFallbackState } from '../model/normalize';
import { LocalChannel, WorkerChannel } from './board-store-channels';
import type {
  DocumentSummary,
  ReadResult,
  StoreAnswer,
  StoreCall,
  StoreChannel,
  StoreRequest,
  StoreValues,
} from './board-store-protocol';
import { StrokeLedger } from './stroke-ledger';
import { unpackStroke } from './stroke-codec';
import { UNREADABLE_BOARD } from './board-db';
import { textsOfBoard } from './asset-references';

export type { DocumentSummary } from './board-store-protocol';

/** Local-storage key of the fallback copy (JSON text of the whole board). */
export const STORAGE_KEY = 'quillex-whiteboard-v3';

/**
 * Stroke records per message when a save sends many (a board the store has
 * not seen): copying each part is a task of its own, short enough that the
 * pen is never kept waiting.
 */
const STROKES_PER_MESSAGE = 64;

/** Lets the page's other tasks (input, frames) run before the next part is copied. */
const nextTask = () => new Promise<void>((done) => setTimeout(done, 0));

/** Where a save ended up: the database, the fallback copy, or nowhere. */
export type SaveResult = 'database' | 'fallback' | 'failed';

/** The part of local storage the store uses. */
export type FallbackStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/**
 * A second home for the fallback copy that reaches the disk at once (the
 * desktop host's file): local storage may be written to disk seconds later.
 */
export interface DurableCopy {
  keep(text: string): Promise<void>;
  /** The copy's text, or null when there is none. */
  read(): Promise<string | null>;
  drop(): Promise<void>;
}

export interface BoardStoreOptions {
  /** Where the fallback copy is also kept, when the platform offers more than local storage. */
  durableCopy?: DurableCopy | null;
  /** Holds the fallback copy. Default: the page's local storage, when it can be reached. */
  storage?: FallbackStorage | null;
  /**
   * Runs the store on the page over this factory instead of in a worker
   * (tests). Null means no database at all.
   */
  indexedDB?: IDBFactory | null;
  /** Replaces the channel entirely (tests that watch the messages). */
  channel?: StoreChannel;
}

/** The fallback copy's text of a board; null for a board JSON cannot hold. */
function boardText(state: BoardState): string | null {
  try {
    return JSON.stringify(state);
  } catch {
    return null;
  }
}

/** A request the store answered with an error. */
export class BoardStoreError extends Error {
  constructor(
    message: string,
    /** The store no longer holds strokes the page thought it had sent. */
    readonly lostStrokes = false,
  ) {
    super(message);
    this.name = 'BoardStoreError';
  }
}

/** A stored board whose problems were already told; nothing of it could be used. */
class UnreadableBoardError extends Error {}

/** The worker broke before answering; the request may not have been handled. */
class ChannelLostError extends Error {}

interface Pending {
  resolve(value: unknown): void;
  reject(error: Error): void;
  /** Stroke records of a board being read, received ahead of the answer. */
  parts?: Part[];
}

/** Stroke records of a board being read, as they came ahead of the read's answer. */
interface Part {
  strokes: unknown[];
  keys?: string[];
}

/**
 * One stored stroke as a record, or null when it cannot be read: each stroke
 * on its own, so one damaged entry never takes the strokes beside it along.
 */
function readStroke(stored: unknown): unknown {
  try {
    return unpackStroke(stored);
  } catch (error) {
    console.warn('A stored stroke could not be read', error);
    return null;
  }
}

/** A read's board with its strokes back in place, and how many stored strokes no page could take. */
type JoinedRead = ReadResult & { unreadStrokes: number };

/** Puts the strokes that came ahead of a read back into the board's pages. */
function joinParts(result: ReadResult, parts: Part[]): JoinedRead {
  const state = result.state as { pages: unknown[] };
  let pages: unknown[];
  let unreadStrokes = 0;
  if (result.strokesSentAhead === 'by-key') {
    const byKey = new Map<string, unknown>();
    for (const part of parts) part.keys?.forEach((key, i) => byKey.set(key, part.strokes[i]));
    const named = new Set<unknown>();
    pages = state.pages.map((page, index) => {
      const keys = result.strokeKeys[index];
      if (!Array.isArray(keys) || typeof page !== 'object' || page === null) return page;
      keys.forEach((key) => named.add(key));
      // A stroke the record names but the store lacks reads as a damaged entry.
      return { ...page, strokes: keys.map((key) => (key === null ? null : byKey.get(key) ?? null)) };
    });
    // Entries an earlier save kept because they could not be read: still there, still unread.
    for (const [key, stroke] of byKey) if (!named.has(key) && stroke === null) unreadStrokes++;
  } else {
    const strokes = parts.flatMap((part) => part.strokes);
    let at = 0;
    pages = state.pages.map((page) => {
      const count = (page as { strokes?: unknown })?.strokes;
      if (typeof count !== 'number') return page;
      at += count;
      return { ...(page as object), strokes: strokes.slice(at - count, at) };
    });
  }
  return { state: { ...state, pages }, strokeKeys: result.strokeKeys, unreadStrokes };
}

function defaultStorage(): FallbackStorage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    // Some privacy settings make merely touching local storage throw.
    return null;
  }
}

function platformIndexedDB(): IDBFactory | null {
  try {
    return typeof indexedDB === 'undefined' ? null : indexedDB;
  } catch {
    return null;
  }
}

export class BoardStore {
  /** The start-up read; every save waits for it so "current" is read before it is replaced. */
  hydratePromise: Promise<BoardState | null> | null = null;
  /** The start-up read failed (as opposed to finding no usable board). */
  hydrateFailed = false;
  /** Whether the board `load` gave came from the fallback copy. */
  loadedFromFallback = false;
  /**
   * Told when a stored board had parts that could not be read: `kept` says
   * whether the readable rest of it was used.
   */
  onProblems: ((problems: string[], kept: boolean) => void) | null = null;

  private readonly storage: FallbackStorage | null;
  /** Assets stored in this run: a board names them only once the save after their placement is written. */
  private readonly assetsStored = new Set<string>();
  /** Boards read from the fallback copies at start; until a save replaces them, their assets are kept. */
  private copiesRead: BoardState[] = [];
  /** Whether a durable copy may exist (kept in this run, or found at start). */
  private durableCopyKept = false;
  private readonly ledger = new StrokeLedger();
  private readonly pending = new Map<number, Pending>();
  private channel: StoreChannel | null = null;
  /** After a broken worker the store runs in-process for the rest of the run. */
  private channelFailed = false;
  private nextId = 1;

  constructor(private readonly options: BoardStoreOptions = {}) {
    this.storage = options.storage === undefined ? defaultStorage() : options.storage;
  }

  /**
   * The board to show before the database is open, read synchronously from
   * the fallback copy; a blank board when there is none or it is unusable.
   * `loadedFromFallback` tells which.
   */
  load(storage: FallbackStorage | null = this.storage, logicalWidth?: number | null): BoardState {
    const problems: string[] = [];
    let board: BoardState | null = null;
    try {
      board = readFallbackState(storage ? storage.getItem(STORAGE_KEY) : null, logicalWidth, (p) => problems.push(p));
    } catch {
      board = null;
    }
    this.loadedFromFallback = board !== null;
    if (board) this.copiesRead.push(board);
    this.tell(problems, board !== null);
    return board ?? createBlankState();
  }

  /**
   * The start-up read of "current", normalised over `current` (the board in
   * memory), or null when there is none, it is unreadable or has no pages, or
   * the database fails. Never rejects. The caller applies the board and then
   * saves; saves made meanwhile wait for this read.
   */
  hydrate(current: BoardState, logicalWidth?: number | null): Promise<BoardState | null> {
    const attempt = (): Promise<BoardState | null> =>
      this.request({ type: 'hydrate' }).then((result) => this.usable(result, current, logicalWidth));
    // A worker that breaks before answering must not let the next save
    // replace "current" unread: read again through the in-process store.
    this.hydrateFailed = false;
    const failed = (error: unknown): null => {
      this.hydrateFailed = true;
      // The database answered, but with a record it could not hand over.
      if (error instanceof BoardStoreError && error.message === UNREADABLE_BOARD) this.tell([error.message], false);
      return null;
    };
    const read = attempt()
      .catch((error: unknown) => (error instanceof ChannelLostError ? attempt() : failed(error)))
      .catch(failed);
    this.hydratePromise = read;
    return read;
  }

  /**
   * Writes the board as the document saved last (under "current" and its own
   * key). Waits for the start-up read first; pass a function to have the
   * board read only then (the board in memory may be replaced by that read).
   * On success the board's `updatedAt` becomes the time of the write and the
   * fallback copy is removed; when the database fails the board goes to the
   * fallback copy. Otherwise the board object is left as it was. Never rejects.
   */
  async save(board: BoardState | (() => BoardState)): Promise<SaveResult> {
    if (this.hydratePromise) await this.hydratePromise;
    const state = typeof board === 'function' ? board() : board;
    const savedAt = Date.now();
    try {
      const prepared = this.ledger.prepare(state, savedAt);
      const { delta } = prepared;
      const held: Promise<unknown>[] = [];
      while (delta.strokes.length > STROKES_PER_MESSAGE) {
        held.push(this.request({ type: 'hold-strokes', strokes: delta.strokes.splice(0, STROKES_PER_MESSAGE) }));
        await nextTask();
      }
      const saved = this.request({ type: 'save', delta }, prepared.commit);
      await Promise.all([...held, saved]);
      state.updatedAt = savedAt;
      try {
        this.storage?.removeItem(STORAGE_KEY);
      } catch {
        // The copy stays; the next load still prefers the database.
      }
      this.dropDurableCopy();
      return 'database';
    } catch {
      const text = boardText(state);
      if (text === null) return 'failed';
      const local = this.writeFallback(text);
      // Said saved only once the copy is on disk where the platform can tell.
      const durable = await this.keepDurableCopy(text);
      return local || durable ? 'fallback' : 'failed';
    }
  }

  /**
   * The durable copy of the board, normalised like the fallback copy, or null
   * when there is none or it is unusable. Never rejects.
   */
  async readDurableCopy(logicalWidth?: number | null): Promise<BoardState | null> {
    const copy = this.options.durableCopy;
    if (!copy) return null;
    try {
      const text = await copy.read();
      if (text === null) return null;
      this.durableCopyKept = true;
      const problems: string[] = [];
      const board = readFallbackState(text, logicalWidth, (p) => problems.push(p));
      if (board) this.copiesRead.push(board);
      this.tell(problems, board !== null);
      return board;
    } catch (error) {
      console.warn('The board copy could not be read', error);
      return null;
    }
  }

  private async keepDurableCopy(text: string): Promise<boolean> {
    const copy = this.options.durableCopy;
    if (!copy) return false;
    this.durableCopyKept = true;
    try {
      await copy.keep(text);
      return true;
    } catch (error) {
      console.warn('The board copy could not be written', error);
      return false;
    }
  }

  private dropDurableCopy(): void {
    const copy = this.options.durableCopy;
    if (!copy || !this.durableCopyKept) return;
    this.durableCopyKept = false;
    copy.drop().catch((error: unknown) => {
      // Harmless: an older copy loses against the database at the next start.
      console.warn('The board copy could not be removed', error);
    });
  }

  /**
   * The stored document `documentId`, normalised over `current`; null when
   * it is missing, unreadable or has no pages. Rejects when the database fails.
   */
  async readDocument(documentId: string, current: BoardState, logicalWidth?: number | null): Promise<BoardState | null> {
    return this.usable(await this.request({ type: 'read', documentId }), current, logicalWidth);
  }

  /** The stored documents, newest save first. Rejects when the database fails. */
  listDocuments(): Promise<DocumentSummary[]> {
    return this.request({ type: 'list' });
  }

  /** Deletes a document's record; "current" and the asset blobs stay. */
  async deleteDocument(documentId: string): Promise<void> {
    await this.request({ type: 'delete', documentId });
  }

  /** Stores a blob under `key` (a new key when none is given) and answers the key. */
  saveAsset(blob: Blob, key: string = uid()): Promise<string> {
    this.assetsStored.add(key);
    return this.request({ type: 'save-asset', blob, key });
  }

  /**
   * Removes the stored assets that nothing names: no stored board, no board
   * copy read at start, none of `texts` (those of the boards the page may
   * still show) and no asset stored in this run. Requests are handled in
   * order, so whatever the page stores or saves after this call is safe.
   * Answers how many were removed; rejects when the database fails.
   */
  removeUnreferencedAssets(texts: Iterable<string>): Promise<number> {
    const keep: unknown[] = [...texts, ...this.assetsStored];
    for (const copy of this.copiesRead) keep.push(...textsOfBoard(copy));
    this.copiesRead = [];
    return this.request({ type: 'remove-unreferenced-assets', keep });
  }

  /** The blob stored under `key`, or undefined. */
  getAsset(key: string): Promise<Blob | undefined> {
    return this.request({ type: 'get-asset', key });
  }

  /**
   * Writes the board to the fallback copy at once, synchronously. Used when
   * the page is being unloaded with a save still pending: the worker may not
   * live long enough to finish it, local storage does. The copy carries the
   * current time, so the next start-up prefers it over an older "current".
   */
  keepFallbackCopy(state: BoardState): boolean {
    state.updatedAt = Date.now();
    const text = boardText(state);
    if (text === null) return false;
    void this.keepDurableCopy(text);
    return this.writeFallback(text);
  }

  /** Stops the worker; pending requests fail. */
  close(): void {
    this.channel?.close();
    this.channel = null;
    this.failPending(new Error('The board store was closed'));
  }

  /* ------------------------------------------------------------ internals */

  private writeFallback(text: string): boolean {
    if (!this.storage) return false;
    try {
      this.storage.setItem(STORAGE_KEY, text);
      return true;
    } catch {
      return false;
    }
  }

  private usable(result: ReadResult | null, current: BoardState, logicalWidth?: number | null): BoardState | null {
    if (!result) return null;
    this.ledger.adopt(result.state, result.strokeKeys);
    const problems: string[] = [];
    const unread = (result as Partial<JoinedRead>).unreadStrokes;
    if (unread) problems.push(`${unread} stored strokes could not be read; they are kept`);
    // The board arrived as a structured copy, so it nests no deeper than a copy allows.
    const board = normalizeSavedState(result.state, current, logicalWidth, (p) => problems.push(p), false);
    this.tell(problems, board !== null);
    // A record that exists but gives no board is not "nothing stored": it must not be saved over.
    if (!board && problems.length) throw new UnreadableBoardError(UNREADABLE_BOARD);
    return board;
  }

  private tell(problems: string[], kept: boolean): void {
    if (!problems.length) return;
    console.warn('Parts of a stored board could not be read', problems);
    this.onProblems?.(problems, kept);
  }


  /** The channel, created on first use so a board that never touches the store starts no worker. */
  private connect(): StoreChannel {
    if (this.channel) return this.channel;
    const channel = this.createChannel();
    channel.onanswer = (answer) => this.settle(answer);
    channel.onfailure = (error) => {
      // Carry on in-process: pending answers are lost and the new host holds no strokes.
      if (this.channel === channel) this.channel = null;
      this.channelFailed = true;
      this.ledger.reset();
      this.failPending(new ChannelLostError(error.message));
    };
    this.channel = channel;
    return channel;
  }

  private createChannel(): StoreChannel {
    const { channel, indexedDB: factory } = this.options;
    if (!this.channelFailed) {
      if (channel) return channel;
      if (factory === undefined && typeof Worker === 'function') {
        try {
          return new WorkerChannel();
        } catch {
          // Workers refused (a restrictive policy): the store runs on the page instead.
        }
      }
    }
    return new LocalChannel(factory !== undefined ? factory : platformIndexedDB());
  }

  /**
   * Sends one request. The post happens synchronously, before this returns,
   * so requests reach the store in call order; `onPosted` runs only when the
   * post succeeded.
   */
  private request<K extends keyof StoreValues>(
    call: Extract<StoreCall, { type: K }>,
    onPosted?: () => void,
  ): Promise<StoreValues[K]> {
    return new Promise<StoreValues[K]>((resolve, reject) => {
      const id = this.nextId++;
      this.pending.set(id, { resolve: resolve as (value: unknown) => void, reject });
      try {
        this.connect().post({ ...call, id } as StoreRequest);
      } catch (error) {
        this.pending.delete(id);
        reject(error instanceof Error ? error : new Error(String(error)));
        return;
      }
      onPosted?.();
    });
  }

  private settle(answer: StoreAnswer): void {
    const pending = this.pending.get(answer.id);
    if (!pending) return;
    if ('part' in answer) {
      // Each part arrives as a task of its own: its strokes are unpacked there, not all at once.
      (pending.parts ??= []).push({ strokes: answer.part.map(readStroke), keys: answer.keys });
      return;
    }
    this.pending.delete(answer.id);
    if (answer.ok) {
      const value = answer.value as Partial<ReadResult> | null;
      pending.resolve(value?.strokesSentAhead ? joinParts(value as ReadResult, pending.parts ?? []) : answer.value);
      return;
    }
    if (answer.lostStrokes) this.ledger.reset();
    pending.reject(new BoardStoreError(answer.error, Boolean(answer.lostStrokes)));
  }

  private failPending(error: Error): void {
    const pending = [...this.pending.values()];
    this.pending.clear();
    for (const entry of pending) entry.reject(error);
  }
}
