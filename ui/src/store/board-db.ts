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

export const ASSET_DB = 'quillex-assets-v1';
/** Version 3 added the document summaries; boards of version 2 read as before. */
export const ASSET_DB_VERSION = 3;
export const ASSET_STORE = 'assets';
export const BOARD_STORE = 'boards';
/**
 * What the documents list shows of each document (name, pages, time), under
 * the document's key and written in the same transaction as the document, so
 * listing never reads whole boards.
 */
export const SUMMARY_STORE = 'summaries';
/** The record of the document saved last; it decides what opens at start-up. */
export const CURRENT_KEY = 'current';
export const DOCUMENT_KEY_PREFIX = 'document:';

/** The value kept under every key of the board store. */
export interface StoredBoardRecord {
  /** The board as a structured copy (not JSON text). */
  state: BoardState;
  /** Time of the write; equals the board's `updatedAt` at that write. */
  savedAt: number;
}

/** The error of a record that exists but cannot be read (too deep to copy, or no board in it). */
export const UNREADABLE_BOARD = 'The stored board could not be read';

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

/**
 * Writes the board as the document saved last: one transaction puts the same
 * record under "current" and under the document's own key, so either both
 * change or neither does. The board's `updatedAt` becomes `savedAt`.
 */
export function writeBoardRecord(db: IDBDatabase, state: BoardState, savedAt: number = Date.now()): Promise<void> {
  state.updatedAt = savedAt;
  const record: StoredBoardRecord = { state, savedAt };
  const key = documentKey(state.documentId);
  return runTransactionOver(db, [BOARD_STORE, SUMMARY_STORE], 'readwrite', (transaction) => {
    const boards = transaction.objectStore(BOARD_STORE);
    boards.put(record, CURRENT_KEY);
    boards.put(record, key);
    transaction.objectStore(SUMMARY_STORE).put(summaryOf(key, record), key);
    return () => undefined;
  });
}
/** The board stored under `key` exactly as stored (not normalised), or null. */
export function readBoardState(db: IDBDatabase, key: string = CURRENT_KEY): Promise<unknown> {
  return runTransaction(db, BOARD_STORE, 'readonly', (store) => {
    const request = store.get(key);
    // A record nested too deeply for the browser to copy reads back as
    // nothing; counting the key tells that apart from a missing record.
    const count = store.count(key);
    return () => {
      const record: unknown = request.result;
      if (isObject(record) && record.state !== undefined) return record.state;
      if (count.result > 0) throw new Error(UNREADABLE_BOARD);
      return null;
    };
  });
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

/** Removes a document's record and summary; "current" is left alone. */
export function deleteBoardState(db: IDBDatabase, documentId: string): Promise<void> {
  return runTransactionOver(db, [BOARD_STORE, SUMMARY_STORE], 'readwrite', (transaction) => {
    transaction.objectStore(BOARD_STORE).delete(documentKey(documentId));
    transaction.objectStore(SUMMARY_STORE).delete(documentKey(documentId));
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
