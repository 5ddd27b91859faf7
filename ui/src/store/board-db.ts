// The database that keeps the user's boards and the blobs of imported items.
// Every operation takes the database (or the factory that opens it) as an
// argument, so the same code runs in the store's worker, on the page when no
// worker can be started, and in tests against an in-memory implementation.
//
// The names and record shapes below are what earlier versions wrote; boards
// stored by them must keep reading back, so none of this may change.

import type { BoardState } from '../model/records';
import { uid } from '../model/records';
import type { DocumentSummary } from './board-store-protocol';
import { referencedKeys } from './asset-references';
import { packStroke, readsAsStroke } from './stroke-codec';

export const ASSET_DB = 'quillex-assets-v1';
/**
 * Version 3 added the document summaries, version 4 the stroke store; boards
 * written by earlier versions read as before.
 */
export const ASSET_DB_VERSION = 4;
export const ASSET_STORE = 'assets';
export const BOARD_STORE = 'boards';
/**
 * What the documents list shows of each document (name, pages, time), under
 * the document's key and written in the same transaction as the document, so
 * listing never reads whole boards.
 */
export const SUMMARY_STORE = 'summaries';
/**
 * Each stroke of a board written by this version, under [documentId, stroke
 * key]: a save after one new stroke writes that stroke and the board's small
 * record, not every stroke again.
 */
export const STROKE_STORE = 'strokes';
/** The record of the document saved last; it decides what opens at start-up. */
export const CURRENT_KEY = 'current';
export const DOCUMENT_KEY_PREFIX = 'document:';

/** The value kept under every key of the board store. */
export interface StoredBoardRecord {
  /**
   * The board as a structured copy (not JSON text). When `strokeKeys` is
   * present, the pages it names carry no `strokes`: those are in the stroke store.
   */
  state: BoardState;
  /** Time of the write; equals the board's `updatedAt` at that write. */
  savedAt: number;
  /**
   * Per page, the keys of its strokes in the stroke store, in order; null for
   * a page stored whole. Absent in records of earlier versions (whole boards).
   */
  strokeKeys?: (string[] | null)[];
}

/** A page as the store writes it: its fields without `strokes`, and the keys of its strokes. */
export interface PageWrite {
  fields: Record<string, unknown>;
  /** Null: `fields` is the whole page (its `strokes` is not a list) and is stored as it is. */
  strokeKeys: string[] | null;
}

/** One save of a board, as the stroke store keeps it. */
export interface BoardWrite {
  /** Every field of the board except `pages`; its `documentId` names the strokes' document. */
  board: Record<string, unknown>;
  pages: PageWrite[];
  savedAt: number;
  /** The strokes the pages name, by key; only the ones the stroke store lacks are read. */
  strokes: ReadonlyMap<string, unknown>;
  /** Rewrites every stroke of the document instead of only the ones it lacks. */
  replaceAll?: boolean;
}

/** The error of a record that exists but cannot be read (too deep to copy, or no board in it). */
export const UNREADABLE_BOARD = 'The stored board could not be read';

/** A save named a stroke that neither the stroke store nor the caller holds. */
export class MissingStrokeError extends Error {}

export const documentKey = (documentId: string): string => DOCUMENT_KEY_PREFIX + documentId;

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null;

/* ------------------------------------------------------------- opening */

const openings = new WeakMap<IDBFactory, Promise<IDBDatabase>>();
/** Shared by every call made without a factory (the platform has none). */
let missingFactory: Promise<IDBDatabase> | null = null;

/**
 * The database connection, opened once per factory. Later calls share the
 * same promise, also while the opening is still under way; a failed opening
 * is never retried, so for the rest of the run every caller gets that failure
 * (and the store falls back to local storage at once instead of waiting on a
 * database that keeps failing).
 */
export function openAssetDb(factory: IDBFactory | null | undefined): Promise<IDBDatabase> {
  if (!factory) {
    if (!missingFactory) {
      missingFactory = Promise.reject(new Error('IndexedDB is not available'));
      missingFactory.catch(() => undefined);
    }
    return missingFactory;
  }
  let opening = openings.get(factory);
  if (!opening) {
    opening = openWith(factory);
    // Callers handle the failure; this keeps a memoised failure from being reported as unhandled.
    opening.catch(() => undefined);
    openings.set(factory, opening);
  }
  return opening;
}

function openWith(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      // Private modes and locked-down profiles throw here instead of failing the request.
      request = factory.open(ASSET_DB, ASSET_DB_VERSION);
    } catch (error) {
      reject(error);
      return;
    }
    request.onupgradeneeded = () => {
      // No key paths: every record is put under an explicit key. Nothing is
      // migrated here: documents without a summary get one when first listed.
      const db = request.result;
      if (!db.objectStoreNames.contains(ASSET_STORE)) db.createObjectStore(ASSET_STORE);
      if (!db.objectStoreNames.contains(BOARD_STORE)) db.createObjectStore(BOARD_STORE);
      if (!db.objectStoreNames.contains(SUMMARY_STORE)) db.createObjectStore(SUMMARY_STORE);
      if (!db.objectStoreNames.contains(STROKE_STORE)) db.createObjectStore(STROKE_STORE);
    };
    request.onsuccess = () => {
      const db = request.result;
      // A newer version of the board in another tab must be able to upgrade the database.
      db.onversionchange = () => db.close();
      resolve(db);
    };
    // An older version still open elsewhere holds the upgrade back: fail at once (the
    // board then works from the fallback copy) rather than leave the start-up waiting.
    request.onblocked = () => reject(new Error('IndexedDB is held open by an older version of the board'));
    request.onerror = () => reject(request.error ?? new Error('IndexedDB could not be opened'));
  });
}

/* --------------------------------------------------------- transactions */

/**
 * Runs `body` in one transaction and settles when the transaction has
 * completed (its writes are durable from the page's point of view) or failed.
 * A synchronous throw inside `body` (a value that cannot be cloned, say)
 * aborts the transaction, so writes made before it are rolled back.
 */
function runTransaction<T>(
  db: IDBDatabase,
  storeName: string,
  mode: IDBTransactionMode,
  body: (store: IDBObjectStore) => () => T,
): Promise<T> {
  return runTransactionOver(db, [storeName], mode, (transaction) => body(transaction.objectStore(storeName)));
}

/** `runTransaction` over several stores at once. */
function runTransactionOver<T>(
  db: IDBDatabase,
  storeNames: string[],
  mode: IDBTransactionMode,
  body: (transaction: IDBTransaction) => () => T,
): Promise<T> {
  return new Promise((resolve, reject) => {
    let transaction: IDBTransaction;
    let result: () => T;
    try {
      transaction = db.transaction(storeNames, mode);
    } catch (error) {
      reject(error);
      return;
    }
    transaction.oncomplete = () => {
      try {
        resolve(result());
      } catch (error) {
        reject(error);
      }
    };
    transaction.onerror = () => reject(transaction.error ?? new Error('IndexedDB transaction failed'));
    transaction.onabort = () => reject(transaction.error ?? new Error('IndexedDB transaction aborted'));
    try {
      result = body(transaction);
    } catch (error) {
      try {
        transaction.abort();
      } catch {
        // Already finished: nothing was written that could be rolled back.
      }
      reject(error);
    }
  });
}

/* --------------------------------------------------------------- boards */

/** Every key of the stroke store that belongs to `documentId`. */
const strokesOf = (documentId: string): IDBKeyRange => IDBKeyRange.bound([documentId], [documentId, []]);

/**
 * Deletes a stroke entry no page refers to any more, unless it could not be
 * read: then no page could have shown it, so its absence says nothing about
 * the user removing it, and it is kept for a version that can read it.
 */
function dropUnlessUnread(strokes: IDBObjectStore, key: IDBValidKey): void {
  const read = strokes.get(key);
  read.onsuccess = () => {
    if (readsAsStroke(read.result)) strokes.delete(key);
  };
}

/**
 * Writes a board as the document saved last: one transaction reads which of
 * the document's strokes are stored, puts the ones missing, drops the ones no
 * page refers to any more (but not those that could not be read), and puts
 * the same small record under "current" and under the document's own key, so
 * either all of it changes or none does.
 * Checking the stored keys in the same transaction keeps a board whole even
 * when another tab wrote the same document meanwhile.
 */
export async function writeBoard(db: IDBDatabase, write: BoardWrite): Promise<void> {
  const documentId = String(write.board.documentId);
  const key = documentKey(documentId);
  const state = { ...write.board, updatedAt: write.savedAt, pages: write.pages.map((page) => page.fields) } as BoardState;
  const record: StoredBoardRecord = { state, savedAt: write.savedAt, strokeKeys: write.pages.map((page) => page.strokeKeys) };
  const referenced = new Set(write.pages.flatMap((page) => page.strokeKeys ?? []));
  let failure: unknown = null;
  const written = runTransactionOver(db, [BOARD_STORE, SUMMARY_STORE, STROKE_STORE], 'readwrite', (transaction) => {
    const strokes = transaction.objectStore(STROKE_STORE);
    const writeStrokes = (stored: Set<string>) => {
      for (const strokeKey of stored) if (!referenced.has(strokeKey)) dropUnlessUnread(strokes, [documentId, strokeKey]);
      for (const strokeKey of referenced) {
        if (stored.has(strokeKey)) continue;
        if (!write.strokes.has(strokeKey)) throw new MissingStrokeError(`Stroke ${strokeKey} is not held by the store`);
        strokes.put(packStroke(write.strokes.get(strokeKey)), [documentId, strokeKey]);
      }
    };
    if (write.replaceAll) {
      strokes.delete(strokesOf(documentId));
      writeStrokes(new Set());
    } else {
      const keys = strokes.getAllKeys(strokesOf(documentId));
      keys.onsuccess = () => {
        try {
          writeStrokes(new Set(keys.result.map((k) => String((k as IDBValidKey[])[1]))));
        } catch (error) {
          // A stroke that cannot be written undoes the whole save.
          failure = error;
          transaction.abort();
        }
      };
    }
    const boards = transaction.objectStore(BOARD_STORE);
    boards.put(record, CURRENT_KEY);
    boards.put(record, key);
    transaction.objectStore(SUMMARY_STORE).put(summaryOf(key, record), key);
    return () => undefined;
  });
  await written.catch((error: unknown) => {
    throw failure ?? error;
  });
}

/**
 * Writes a whole board in memory, every stroke of it anew. The board's
 * `updatedAt` becomes `savedAt`.
 */
export function writeBoardRecord(db: IDBDatabase, state: BoardState, savedAt: number = Date.now()): Promise<void> {
  state.updatedAt = savedAt;
  const { pages, ...board } = state;
  const strokes = new Map<string, unknown>();
  const pageWrites = pages.map((page): PageWrite => {
    const { strokes: list, ...fields } = page;
    if (!Array.isArray(list)) return { fields: { ...page }, strokeKeys: null };
    const keys = list.map((stroke: unknown) => {
      const strokeKey = String(strokes.size);
      strokes.set(strokeKey, stroke);
      return strokeKey;
    });
    return { fields, strokeKeys: keys };
  });
  return writeBoard(db, { board, pages: pageWrites, savedAt, strokes, replaceAll: true });
}

/** A stored board: as stored, with the stroke store's keys of its strokes when it has them. */
export interface StoredBoard {
  /**
   * The board as stored (not normalised), its strokes back in their pages in
   * their stored form (`unpackStroke` gives the records).
   */
  state: unknown;
  /** Per page the stroke store's keys, as `state`'s strokes lie; absent for a board stored whole. */
  strokeKeys?: (string[] | null)[];
  /** The strokes went to the reader's `onStrokes`; the pages named in `strokeKeys` carry none. */
  handedOver?: boolean;
}

/** Strokes per read when a board's strokes are handed on as they are read. */
const STROKES_PER_READ = 64;

/**
 * The board stored under `key` (its strokes put back in their pages), or
 * null. A stroke the record names but the stroke store lacks comes back as
 * null, which reading the board reports as a damaged stroke.
 *
 * With `onStrokes`, the strokes of a board kept one by one are instead handed
 * over a few at a time as they are read, with their keys (in key order, not
 * page order), and its pages come back without them: the reader puts them in
 * place by `strokeKeys`.
 */
export function readBoardState(
  db: IDBDatabase,
  key: string = CURRENT_KEY,
  onStrokes?: (keys: string[], strokes: unknown[]) => void,
): Promise<StoredBoard | null> {
  return runTransactionOver(db, [BOARD_STORE, STROKE_STORE], 'readonly', (transaction) => {
    const boards = transaction.objectStore(BOARD_STORE);
    const request = boards.get(key);
    // A record nested too deeply for the browser to copy reads back as
    // nothing; counting the key tells that apart from a missing record.
    const count = boards.count(key);
    let strokes: Map<string, unknown> | null = null;
    request.onsuccess = () => {
      const record: unknown = request.result;
      if (!isSplitRecord(record)) return;
      const documentId = String(record.state.documentId);
      const store = transaction.objectStore(STROKE_STORE);
      if (!onStrokes) {
        const keys = store.getAllKeys(strokesOf(documentId));
        const values = store.getAll(strokesOf(documentId));
        values.onsuccess = () => {
          strokes = new Map(keys.result.map((k, i) => [String((k as IDBValidKey[])[1]), values.result[i]]));
        };
        return;
      }
      const readAfter = (last: IDBValidKey | null) => {
        const range = last === null ? strokesOf(documentId) : IDBKeyRange.bound(last, [documentId, []], true);
        const keys = store.getAllKeys(range, STROKES_PER_READ);
        const values = store.getAll(range, STROKES_PER_READ);
        values.onsuccess = () => {
          const found = keys.result as IDBValidKey[][];
          if (found.length) onStrokes(found.map((k) => String(k[1])), values.result);
          if (found.length === STROKES_PER_READ) readAfter(found[found.length - 1]);
        };
      };
      readAfter(null);
    };
    return () => {
      const record: unknown = request.result;
      if (isSplitRecord(record)) {
        return onStrokes ? { state: record.state, strokeKeys: record.strokeKeys, handedOver: true } : joinStrokes(record, strokes ?? new Map());
      }
      if (isObject(record) && record.state !== undefined) return { state: record.state };
      if (count.result > 0) throw new Error(UNREADABLE_BOARD);
      return null;
    };
  });
}

type SplitRecord = StoredBoardRecord & { strokeKeys: (string[] | null)[] };

function isSplitRecord(record: unknown): record is SplitRecord {
  return isObject(record) && isObject(record.state) && Array.isArray(record.strokeKeys) && Array.isArray(record.state.pages);
}

/** Puts the strokes of a record written by `writeBoard` back into its pages. */
function joinStrokes(record: SplitRecord, strokes: Map<string, unknown>): StoredBoard {
  const { state, strokeKeys } = record;
  const pages = state.pages.map((page: unknown, index) => {
    const keys = strokeKeys[index];
    if (!Array.isArray(keys) || !isObject(page)) return page;
    return { ...page, strokes: keys.map((strokeKey) => strokes.get(strokeKey) ?? null) };
  });
  return { state: { ...state, pages }, strokeKeys };
}

const savedAtOf = (record: Record<string, unknown>): number =>
  typeof record.savedAt === 'number' && Number.isFinite(record.savedAt) ? record.savedAt : 0;

/** The summary of a stored document record; null for a record that is no usable board. */
function summaryOf(key: string, record: unknown): DocumentSummary | null {
  if (!isObject(record)) return null;
  const state = record.state;
  if (!isObject(state) || !Array.isArray(state.pages) || state.pages.length === 0) return null;
  return {
    key,
    documentId: key.slice(DOCUMENT_KEY_PREFIX.length),
    name: typeof state.name === 'string' ? state.name : '',
    pageCount: state.pages.length,
    savedAt: savedAtOf(record),
  };
}

const isSummary = (value: unknown): value is DocumentSummary => isObject(value) && typeof value.key === 'string';

const isDocumentKey = (key: IDBValidKey): key is string => typeof key === 'string' && key.startsWith(DOCUMENT_KEY_PREFIX);

/**
 * The user's documents, newest first, from their summaries: only the keys of
 * the boards are read. A document stored without a summary (by an earlier
 * version) has its record read once and its summary written. Other keys
 * ("current") and boards without pages are left out; equal times keep key
 * order (the sort is stable).
 */
export async function listDocumentSummaries(db: IDBDatabase): Promise<DocumentSummary[]> {
  const { documents, summaries } = await runTransactionOver(db, [BOARD_STORE, SUMMARY_STORE], 'readonly', (transaction) => {
    const keys = transaction.objectStore(BOARD_STORE).getAllKeys();
    const stored = transaction.objectStore(SUMMARY_STORE).getAll();
    return () => ({
      documents: keys.result.filter(isDocumentKey),
      summaries: new Map((stored.result as unknown[]).filter(isSummary).map((s) => [s.key, s])),
    });
  });
  const missing = documents.filter((key) => !summaries.has(key));
  if (missing.length) {
    const found = await runTransactionOver(db, [BOARD_STORE, SUMMARY_STORE], 'readwrite', (transaction) => {
      const reads = missing.map((key) => [key, transaction.objectStore(BOARD_STORE).get(key)] as const);
      const written: DocumentSummary[] = [];
      for (const [key, read] of reads) {
        read.onsuccess = () => {
          const summary = summaryOf(key, read.result);
          if (!summary) return;
          transaction.objectStore(SUMMARY_STORE).put(summary, key);
          written.push(summary);
        };
      }
      return () => written;
    });
    for (const summary of found) summaries.set(summary.key, summary);
  }
  const entries: DocumentSummary[] = [];
  for (const key of documents) {
    const summary = summaries.get(key);
    if (summary && summary.pageCount > 0) entries.push(summary);
  }
  return entries.sort((a, b) => b.savedAt - a.savedAt);
}

/**
 * Removes a document's record, summary and strokes; "current" is left alone,
 * and so are the strokes it still shows when it is that document.
 */
export function deleteBoardState(db: IDBDatabase, documentId: string): Promise<void> {
  return runTransactionOver(db, [BOARD_STORE, SUMMARY_STORE, STROKE_STORE], 'readwrite', (transaction) => {
    const boards = transaction.objectStore(BOARD_STORE);
    boards.delete(documentKey(documentId));
    transaction.objectStore(SUMMARY_STORE).delete(documentKey(documentId));
    const current = boards.get(CURRENT_KEY);
    current.onsuccess = () => {
      const record: unknown = current.result;
      const shown = isSplitRecord(record) && record.state.documentId === documentId;
      if (!shown) transaction.objectStore(STROKE_STORE).delete(strokesOf(documentId));
    };
    return () => undefined;
  });
}

/* --------------------------------------------------------------- assets */

/** Puts a blob under `key` (a new one when none is given) and answers the key. */
export function saveAsset(db: IDBDatabase, blob: Blob, key: string = uid()): Promise<string> {
  return runTransaction(db, ASSET_STORE, 'readwrite', (store) => {
    store.put(blob, key);
    return () => key;
  });
}

/** The blob under `key`, or undefined when there is none. */
export function getAsset(db: IDBDatabase, key: string): Promise<Blob | undefined> {
  return runTransaction(db, ASSET_STORE, 'readonly', (store) => {
    const request = store.get(key);
    return () => (request.result as Blob | undefined) ?? undefined;
  });
}

/**
 * Removes the assets no stored board refers to (any document, "current",
 * every page, readable or not) and no value of `keep` names: pictures a run
 * stored before it was killed, before any board named them. When a stored
 * board cannot be read at all, nothing is removed: it may need any of them.
 * One transaction over boards and assets, so no save can come between the
 * reading and the removing. Answers how many were removed.
 */
export function removeUnreferencedAssets(db: IDBDatabase, keep: readonly unknown[]): Promise<number> {
  return runTransactionOver(db, [BOARD_STORE, ASSET_STORE], 'readwrite', (transaction) => {
    const assets = transaction.objectStore(ASSET_STORE);
    const boardKeys = transaction.objectStore(BOARD_STORE).getAllKeys();
    const boards = transaction.objectStore(BOARD_STORE).getAll();
    const assetKeys = assets.getAllKeys();
    let removed = 0;
    assetKeys.onsuccess = () => {
      const records = boards.result as unknown[];
      // A record too deeply nested to be copied reads back as nothing.
      if (records.length !== boardKeys.result.length || !records.every(isObject)) return;
      const stored = new Set(assetKeys.result.filter((key): key is string => typeof key === 'string'));
      const needed = referencedKeys([...records, ...keep], stored);
      for (const key of stored) {
        if (needed.has(key)) continue;
        assets.delete(key);
        removed++;
      }
    };
    return () => removed;
  });
}
