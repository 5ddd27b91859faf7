// The local board store against a real in-memory IndexedDB: what a save
// writes, what it posts, in which order things happen, and what is left
// behind when the database or local storage fails.

import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import type { BoardState, ImportItem, ShapeRecord, StrokeRecord } from '../src/model/records';
import { createBlankPage, createBlankState, uid } from '../src/model/records';
import {
  ASSET_DB,
  ASSET_STORE,
  BOARD_STORE,
  CURRENT_KEY,
  STROKE_STORE,
  SUMMARY_STORE,
  documentKey,
  type StoredBoardRecord,
  listDocumentSummaries,
  openAssetDb,
  readBoardState,
  writeBoardRecord,
} from '../src/store/board-db';
import { LocalChannel } from '../src/store/board-store-channels';
import type { BoardDelta, StoreAnswer, StoreChannel, StoreRequest } from '../src/store/board-store-protocol';
import type { FallbackStorage } from '../src/store/board-store';
import { BoardStore, STORAGE_KEY } from '../src/store/board-store';
import { unpackStroke } from '../src/store/stroke-codec';

/* --------------------------------------------------------------- helpers */

function memoryStorage(options: { failWrites?: boolean; failReads?: boolean } = {}): FallbackStorage & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return {
    data,
    getItem(key) {
      if (options.failReads) throw new Error('storage unavailable');
      return data.get(key) ?? null;
    },
    setItem(key, value) {
      if (options.failWrites) throw new Error('quota exceeded');
      data.set(key, value);
    },
    removeItem(key) {
      data.delete(key);
    },
  };
}

let strokeCount = 0;
/** A committed stroke with samples and a field this version does not know. */
function stroke(id = `s${strokeCount}`, samples = 8): StrokeRecord {
  const n = strokeCount++;
  const points = Array.from({ length: samples }, (_, i) => ({ x: n + i, y: i * 2, pressure: 0.5, t: i * 8 }));
  return {
    id,
    style: 'pen',
    color: '#1f2937',
    size: 4,
    points,
    rawPoints: points.map((p) => ({ ...p, pointerType: 'pen' })),
    engineVersion: 3,
    futureField: { tilt: [n, 1] },
  } as unknown as StrokeRecord;
}

const shape = (x: number): ShapeRecord => ({ id: uid(), type: 'rect', x, y: 10, width: 40, height: 30, rotation: 0, color: '#f00', size: 2 });

const importItem = (y: number): ImportItem => ({
  assetId: uid(),
  name: 'scan.pdf · 1',
  type: 'pdf',
  groupId: uid(),
  groupIndex: 0,
  sourcePixelWidth: 800,
  sourcePixelHeight: 1000,
  x: 20,
  y,
  width: 400,
  height: 500,
  cropNote: 'kept',
});

/** A board of two pages with strokes, shapes, imports and unknown fields everywhere. */
function richBoard(): BoardState {
  const state = createBlankState('手稿一');
  state.coordinateWidth = 900;
  state.futureBoardField = { theme: 'night', tags: ['a', 'b'] };
  state.pages[0].strokes = [stroke('dup'), stroke('dup'), stroke()];
  state.pages[0].shapes = [shape(5)];
  state.pages[0].imports = [importItem(100)];
  state.pages[0].pageNote = 'margin notes';
  const second = createBlankPage();
  second.strokes = [stroke(), stroke()];
  state.pages.push(second);
  return state;
}

function boardOf(strokes: number): BoardState {
  const state = createBlankState();
  state.pages[0].strokes = Array.from({ length: strokes }, () => stroke(undefined, 2));
  return state;
}

/** The record under `key` as stored, without its strokes when they are kept in the stroke store. */
async function rawRecord(factory: IDBFactory, key: string): Promise<StoredBoardRecord | undefined> {
  const db = await openAssetDb(factory);
  return new Promise((resolve, reject) => {
    const request = db.transaction(BOARD_STORE, 'readonly').objectStore(BOARD_STORE).get(key);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

/** The board under `key` with its strokes back in their pages, and the time of its save. */
async function storedRecord(factory: IDBFactory, key: string): Promise<{ state: BoardState; savedAt: number } | undefined> {
  const raw = await rawRecord(factory, key);
  if (!raw) return undefined;
  const stored = await readBoardState(await openAssetDb(factory), key);
  const state = stored?.state as BoardState;
  const pages = state.pages.map((page) => (Array.isArray(page.strokes) ? { ...page, strokes: page.strokes.map(unpackStroke) } : page));
  return { state: { ...state, pages } as BoardState, savedAt: raw.savedAt };
}

async function summaryIn(factory: IDBFactory, key: string): Promise<unknown> {
  const db = await openAssetDb(factory);
  return new Promise((resolve, reject) => {
    const request = db.transaction(SUMMARY_STORE, 'readonly').objectStore(SUMMARY_STORE).get(key);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function putRaw(factory: IDBFactory, entries: [string, unknown][]): Promise<void> {
  const db = await openAssetDb(factory);
  await new Promise<void>((resolve, reject) => {
    const transaction = db.transaction(BOARD_STORE, 'readwrite');
    for (const [key, value] of entries) transaction.objectStore(BOARD_STORE).put(value, key);
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
  });
}

/**
 * An in-process channel that keeps every save delta it passes on. It can
 * change a delta on the way, or break like a dying worker with the next
 * request in flight.
 */
function recordingChannel(
  factory: IDBFactory,
  tamper?: (delta: BoardDelta) => void,
): StoreChannel & { deltas: BoardDelta[]; parts: number[]; answers: StoreAnswer[]; local: LocalChannel; breakOnNextPost: boolean } {
  const local = new LocalChannel(factory);
  const deltas: BoardDelta[] = [];
  const channel = {
    deltas,
    /** How many strokes each message carried that was sent ahead of a save. */
    parts: [] as number[],
    answers: [] as StoreAnswer[],
    local,
    breakOnNextPost: false,
    onanswer: null as ((answer: StoreAnswer) => void) | null,
    onfailure: null as ((error: Error) => void) | null,
    post(request: StoreRequest) {
      if (channel.breakOnNextPost) {
        local.close();
        queueMicrotask(() => channel.onfailure?.(new Error('worker died')));
        return;
      }
      if (request.type === 'hold-strokes') channel.parts.push(request.strokes.length);
      if (request.type === 'save') {
        deltas.push(request.delta);
        if (tamper) {
          const copy = structuredClone(request);
          tamper(copy.delta);
          local.post(copy);
          return;
        }
      }
      local.post(request);
    },
    close: () => local.close(),
  };
  local.onanswer = (answer) => {
    channel.answers.push(answer);
    channel.onanswer?.(answer);
  };
  return channel;
}

/** Counts the read-write transactions created on the database from now on. */
function countWrites(db: IDBDatabase): { count: number } {
  const counter = { count: 0 };
  const transaction = db.transaction.bind(db);
  db.transaction = ((names: string | string[], mode?: IDBTransactionMode) => {
    if (mode === 'readwrite') counter.count += 1;
    return transaction(names, mode);
  }) as IDBDatabase['transaction'];
  return counter;
}

/** A factory whose every opening throws, counting the attempts. */
function refusingFactory(): IDBFactory & { opens: number } {
  const factory = {
    opens: 0,
    open() {
      factory.opens += 1;
      throw new DOMException('The operation is insecure.', 'SecurityError');
    },
  };
  return factory as unknown as IDBFactory & { opens: number };
}

/* ----------------------------------------------------------------- tests */

describe('saving through deltas', () => {
  it('writes the board exactly as it is in memory, through additions, erasures and reordering', async () => {
    const factory = new IDBFactory();
    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    const board = richBoard();
    expect(await store.hydrate(board)).toBeNull();

    expect(await store.save(board)).toBe('database');
    const first = await storedRecord(factory, CURRENT_KEY);
    expect(first?.state).toEqual(board);
    expect(first?.savedAt).toBe(board.updatedAt);
    expect(await storedRecord(factory, documentKey(board.documentId))).toEqual(first);

    // Add strokes, erase some, reorder, and change everything else a user can change.
    const [page, second] = board.pages;
    page.strokes = [stroke(), ...page.strokes.filter((_, i) => i !== 1), stroke('dup')].reverse();
    second.strokes = [second.strokes[1], stroke(), second.strokes[0]];
    page.shapes[0].x = 77;
    page.shapes.push(shape(200));
    page.imports.push(importItem(700));
    page.paper = 'grid';
    delete page.pageNote;
    second.lateField = [1, 2, 3];
    board.name = '手稿一（改）';
    delete board.futureBoardField;
    board.activePage = 1;
    expect(await store.save(board)).toBe('database');

    const stored = await storedRecord(factory, CURRENT_KEY);
    expect(stored?.state).toEqual(board);
    expect(stored?.state).not.toHaveProperty('futureBoardField');
    expect(stored?.state.pages[0]).not.toHaveProperty('pageNote');
    expect(stored?.savedAt).toBe(board.updatedAt);
    expect(await storedRecord(factory, documentKey(board.documentId))).toEqual(stored);

    // A later run reads the same board back.
    const restarted = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    expect(await restarted.hydrate(createBlankState())).toEqual(board);
  });

  it('posts each stroke once: a save after one new stroke on a page of 2,000 carries that stroke only', async () => {
    const factory = new IDBFactory();
    const channel = recordingChannel(factory);
    const store = new BoardStore({ channel, storage: memoryStorage() });
    const board = boardOf(2000);
    expect(await store.save(board)).toBe('database');
    // The whole board goes in parts small enough to copy without blocking the page.
    expect(channel.parts.reduce((sum, n) => sum + n, 0) + channel.deltas[0].strokes.length).toBe(2000);
    expect(Math.max(...channel.parts, channel.deltas[0].strokes.length)).toBeLessThanOrEqual(64);

    const added = stroke();
    board.pages[0].strokes.push(added);
    expect(await store.save(board)).toBe('database');
    const delta = channel.deltas[1];
    expect(delta.strokes).toHaveLength(1);
    expect(delta.strokes[0][1]).toBe(added);
    expect(delta.pages[0].strokeKeys).toHaveLength(2001);
    expect(delta.release).toEqual([]);

    // Erasing sends no stroke and lets the store forget the erased ones.
    board.pages[0].strokes.splice(0, 10);
    expect(await store.save(board)).toBe('database');
    expect(channel.deltas[2].strokes).toHaveLength(0);
    expect(channel.deltas[2].release).toHaveLength(10);
    expect(channel.local.host.heldStrokeCount).toBe(1991);
    expect((await storedRecord(factory, CURRENT_KEY))?.state).toEqual(board);
  });

  it('sends none of the strokes of a board it has just read', async () => {
    const factory = new IDBFactory();
    await new BoardStore({ indexedDB: factory, storage: memoryStorage() }).save(richBoard());
    const other = richBoard();
    await new BoardStore({ indexedDB: factory, storage: memoryStorage() }).save(other);

    const channel = recordingChannel(factory);
    const store = new BoardStore({ channel, storage: memoryStorage() });
    const current = await store.hydrate(createBlankState());
    expect(current?.documentId).toBe(other.documentId);
    expect(await store.save(current!)).toBe('database');
    expect(channel.deltas[0].strokes).toHaveLength(0);

    const [entry] = (await store.listDocuments()).filter((doc) => doc.documentId !== other.documentId);
    const opened = await store.readDocument(entry.documentId, current!);
    opened!.pages[1].strokes.push(stroke());
    expect(await store.save(opened!)).toBe('database');
    expect(channel.deltas[1].strokes).toHaveLength(1);
    // The strokes of the board left behind are released.
    expect(channel.deltas[1].release).toHaveLength(5);
    expect((await storedRecord(factory, CURRENT_KEY))?.state).toEqual(opened);
  });

  it('sends everything again when the store lost its strokes or its worker', async () => {
    const factory = new IDBFactory();
    let dropStrokes = false;
    const channel = recordingChannel(factory, (delta) => {
      if (dropStrokes) delta.strokes = [];
    });
    const storage = memoryStorage();
    const store = new BoardStore({ channel, indexedDB: factory, storage });
    const board = boardOf(3);
    expect(await store.save(board)).toBe('database');

    // The store answers that it does not hold a stroke: this save falls back, the next resends all.
    dropStrokes = true;
    board.pages[0].strokes.push(stroke());
    expect(await store.save(board)).toBe('fallback');
    dropStrokes = false;
    expect(await store.save(board)).toBe('database');
    expect(channel.deltas[2].strokes).toHaveLength(4);

    // The worker breaks: pending requests fail and the store carries on in-process.
    channel.breakOnNextPost = true;
    expect(await store.save(board)).toBe('fallback');
    board.pages[0].strokes.push(stroke());
    expect(await store.save(board)).toBe('database');
    expect((await storedRecord(factory, CURRENT_KEY))?.state).toEqual(board);
    expect(storage.data.has(STORAGE_KEY)).toBe(false);
  });
});

/** Every entry of the stroke store, as [documentId, key] → stroke. */
async function strokeEntries(factory: IDBFactory): Promise<Map<string, unknown>> {
  const db = await openAssetDb(factory);
  return new Promise((resolve, reject) => {
    const store = db.transaction(STROKE_STORE, 'readonly').objectStore(STROKE_STORE);
    const keys = store.getAllKeys();
    const values = store.getAll();
    values.onsuccess = () => resolve(new Map(keys.result.map((key, i) => [(key as string[]).join('/'), values.result[i]])));
    values.onerror = () => reject(values.error);
  });
}

/** Counts the strokes put into the stroke store from now on. */
function countStrokePuts(db: IDBDatabase): { count: number } {
  const counter = { count: 0 };
  const transaction = db.transaction.bind(db);
  db.transaction = ((names: string | string[], mode?: IDBTransactionMode) => {
    const created = transaction(names, mode);
    const objectStore = created.objectStore.bind(created);
    created.objectStore = (name: string) => {
      const store = objectStore(name);
      if (name !== STROKE_STORE) return store;
      const put = store.put.bind(store);
      store.put = (value: unknown, key?: IDBValidKey) => {
        counter.count += 1;
        return put(value, key);
      };
      return store;
    };
    return created;
  }) as IDBDatabase['transaction'];
  return counter;
}

describe('strokes stored one by one', () => {
  it('writes only the new stroke after one is added, also in the next run, and drops erased ones', async () => {
    const factory = new IDBFactory();
    const puts = countStrokePuts(await openAssetDb(factory));
    const board = boardOf(300);
    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    expect(await store.save(board)).toBe('database');
    expect(puts.count).toBe(300);
    // The record names its strokes; it does not carry them.
    const raw = await rawRecord(factory, CURRENT_KEY);
    expect(raw?.strokeKeys?.[0]).toHaveLength(300);
    expect(raw?.state.pages[0]).not.toHaveProperty('strokes');

    board.pages[0].strokes.push(stroke());
    expect(await store.save(board)).toBe('database');
    expect(puts.count).toBe(301);

    // A later run reads the board and saves it after one more stroke: one more put.
    const restarted = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    const read = (await restarted.hydrate(createBlankState()))!;
    expect(read).toEqual(board);
    read.pages[0].strokes.push(stroke());
    read.pages[0].strokes.splice(0, 50);
    expect(await restarted.save(read)).toBe('database');
    expect(puts.count).toBe(302);
    expect((await strokeEntries(factory)).size).toBe(252);
    expect((await storedRecord(factory, documentKey(read.documentId)))?.state).toEqual(read);
  });

  it('hands a large board to the page in parts, none of them large', async () => {
    const factory = new IDBFactory();
    const board = boardOf(300);
    board.pages.push({ ...createBlankPage(), strokes: [stroke(), stroke()] });
    await new BoardStore({ indexedDB: factory, storage: memoryStorage() }).save(board);
    const channel = recordingChannel(factory);
    const store = new BoardStore({ channel, storage: memoryStorage() });
    expect(await store.hydrate(createBlankState())).toEqual(board);
    const parts = channel.answers.flatMap((answer) => ('part' in answer ? [answer] : []));
    expect(parts.reduce((sum, part) => sum + part.part.length, 0)).toBe(302);
    expect(Math.max(...parts.map((part) => part.part.length))).toBeLessThanOrEqual(64);
    expect(parts.every((part) => part.keys?.length === part.part.length)).toBe(true);
    // The read's own answer carries no stroke at all.
    const final = channel.answers.find((answer) => 'ok' in answer && answer.ok) as { value: { state: BoardState } };
    expect(final.value.state.pages.map((page) => page.strokes)).toEqual([undefined, undefined]);
  });

  it('turns a board stored whole by the earlier version into strokes on its first save, reading the same', async () => {
    const factory = new IDBFactory();
    const lesson = richBoard();
    await putRaw(factory, [
      [CURRENT_KEY, { state: lesson, savedAt: 7 }],
      [documentKey(lesson.documentId), { state: lesson, savedAt: 7 }],
    ]);
    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    const read = (await store.hydrate(createBlankState()))!;
    expect(read).toEqual(lesson);
    expect(await store.save(read)).toBe('database');
    expect((await rawRecord(factory, CURRENT_KEY))?.strokeKeys).toHaveLength(2);
    expect((await strokeEntries(factory)).size).toBe(5);
    const again = await new BoardStore({ indexedDB: factory, storage: memoryStorage() }).hydrate(createBlankState());
    expect(again).toEqual({ ...lesson, updatedAt: read.updatedAt });
  });

  it('keeps a board whole when another tab saved the same document in between', async () => {
    const factory = new IDBFactory();
    const board = boardOf(4);
    const first = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    expect(await first.save(board)).toBe('database');

    // A second tab reads the board, erases a stroke and saves.
    const second = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    const seen = (await second.hydrate(createBlankState()))!;
    seen.pages[0].strokes.splice(0, 1);
    expect(await second.save(seen)).toBe('database');

    // The first tab still shows that stroke and saves after a new one: its board is stored whole.
    board.pages[0].strokes.push(stroke());
    expect(await first.save(board)).toBe('database');
    expect((await storedRecord(factory, CURRENT_KEY))?.state).toEqual(board);
  });

  it('reads the rest of a board whose stroke entry went missing, and tells which part is gone', async () => {
    const factory = new IDBFactory();
    const board = boardOf(3);
    await new BoardStore({ indexedDB: factory, storage: memoryStorage() }).save(board);
    const [lostKey] = [...(await strokeEntries(factory)).keys()];
    const db = await openAssetDb(factory);
    await new Promise<void>((resolve) => {
      const transaction = db.transaction(STROKE_STORE, 'readwrite');
      transaction.objectStore(STROKE_STORE).delete(lostKey.split('/'));
      transaction.oncomplete = () => resolve();
    });
    const problems: string[][] = [];
    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    store.onProblems = (found) => problems.push(found);
    const read = await store.hydrate(createBlankState());
    expect(read?.pages[0].strokes).toHaveLength(2);
    expect(problems).toHaveLength(1);
  });

  it('never deletes a stroke entry that could not be read, through any later save, and says so at every read', async () => {
    const factory = new IDBFactory();
    const board = boardOf(70);
    await new BoardStore({ indexedDB: factory, storage: memoryStorage() }).save(board);
    const entries = await strokeEntries(factory);
    const keys = [...entries.keys()];
    // One entry claims a billion samples, one lost its columns, one is no stroke at all: all in the first part read.
    type Packed = { lists: { points: Record<string, unknown> } };
    const damage: [string, (entry: Packed) => unknown][] = [
      [keys[3], (entry) => ((entry.lists.points.length = 1e9), entry)],
      [keys[20], (entry) => (delete entry.lists.points.columns, entry)],
      [keys[40], () => 'not a stroke'],
    ];
    const db = await openAssetDb(factory);
    await new Promise<void>((resolve) => {
      const transaction = db.transaction(STROKE_STORE, 'readwrite');
      for (const [key, change] of damage) {
        transaction.objectStore(STROKE_STORE).put(change(structuredClone(entries.get(key)) as Packed), key.split('/'));
      }
      transaction.oncomplete = () => resolve();
    });
    const damaged = new Set(damage.map(([key]) => key));
    // Stroke keys in page order, as the record names them.
    const named = (await rawRecord(factory, CURRENT_KEY))!.strokeKeys![0]!.map((key) => `${board.documentId}/${key}`);
    const good = board.pages[0].strokes.filter((_, i) => !damaged.has(named[i]));

    const problems: boolean[] = [];
    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    store.onProblems = (_found, kept) => problems.push(kept);
    const read = (await store.hydrate(createBlankState()))!;
    expect(read.pages[0].strokes).toEqual(good);
    // A save after a stroke is erased and one is added: only the erased one goes.
    read.pages[0].strokes.splice(0, 1);
    read.pages[0].strokes.push(stroke());
    expect(await store.save(read)).toBe('database');
    let left = await strokeEntries(factory);
    expect(left.size).toBe(70);
    for (const key of damaged) expect(left.has(key)).toBe(true);
    expect(left.get(keys[40])).toBe('not a stroke');

    // The next run reads the same board, is told again, and its saves keep them too.
    const again = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    again.onProblems = (_found, kept) => problems.push(kept);
    const next = (await again.hydrate(createBlankState()))!;
    expect(next.pages[0].strokes).toEqual(read.pages[0].strokes);
    next.pages[0].strokes.push(stroke());
    expect(await again.save(next)).toBe('database');
    left = await strokeEntries(factory);
    expect(left.size).toBe(71);
    for (const key of damaged) expect(left.has(key)).toBe(true);
    expect(problems).toEqual([true, true]);
  });

  it('deletes the strokes of a deleted document, and only its own', async () => {
    const factory = new IDBFactory();
    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    const kept = boardOf(2);
    const deleted = boardOf(3);
    await store.save(deleted);
    await store.save(kept);
    expect((await strokeEntries(factory)).size).toBe(5);
    await store.deleteDocument(deleted.documentId);
    const left = [...(await strokeEntries(factory)).keys()];
    expect(left).toHaveLength(2);
    expect(left.every((key) => key.startsWith(`${kept.documentId}/`))).toBe(true);
  });
});

describe('one transaction for both keys', () => {
  it('leaves both keys as they were when a write fails half way', async () => {
    const factory = new IDBFactory();
    const db = await openAssetDb(factory);
    const before = richBoard();
    await writeBoardRecord(db, before, 1000);

    // The record clones once for "current" and fails on the second clone, for the document key.
    const next = { ...before, name: 'changed' } as BoardState;
    let clones = 0;
    next.nested = Object.defineProperty({}, 'trap', {
      enumerable: true,
      get() {
        clones += 1;
        if (clones === 2) throw new Error('cannot clone');
        return clones;
      },
    });
    await expect(writeBoardRecord(db, next, 2000)).rejects.toThrow('cannot clone');
    expect(clones).toBe(2);
    expect(await storedRecord(factory, CURRENT_KEY)).toEqual({ state: before, savedAt: 1000 });
    expect(await storedRecord(factory, documentKey(before.documentId))).toEqual({ state: before, savedAt: 1000 });
  });

  it('falls back without changing either key when the transaction aborts', async () => {
    const factory = new IDBFactory();
    const storage = memoryStorage();
    const store = new BoardStore({ indexedDB: factory, storage });
    const board = richBoard();
    expect(await store.save(board)).toBe('database');
    const saved = await storedRecord(factory, CURRENT_KEY);

    const db = await openAssetDb(factory);
    const transaction = db.transaction.bind(db);
    db.transaction = ((names: string | string[], mode?: IDBTransactionMode) => {
      const tx = transaction(names, mode);
      if (mode === 'readwrite') {
        const boards = tx.objectStore(BOARD_STORE);
        const put = boards.put.bind(boards);
        let puts = 0;
        boards.put = (value: unknown, key?: IDBValidKey) => {
          const request = put(value, key);
          if (++puts === 2) tx.abort();
          return request;
        };
      }
      return tx;
    }) as IDBDatabase['transaction'];

    const updatedAt = board.updatedAt;
    board.name = 'not written';
    expect(await store.save(board)).toBe('fallback');
    expect(board.updatedAt).toBe(updatedAt);
    expect(await storedRecord(factory, CURRENT_KEY)).toEqual(saved);
    expect(await storedRecord(factory, documentKey(board.documentId))).toEqual(saved);
    expect(JSON.parse(storage.data.get(STORAGE_KEY)!)).toEqual(JSON.parse(JSON.stringify(board)));
  });
});

describe('order of writes', () => {
  it('lets the last of overlapping saves win', async () => {
    const factory = new IDBFactory();
    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    const board = richBoard();
    const other = createBlankState('另一份');
    const saves = [store.save(board), store.save(other)];
    board.name = 'renamed';
    saves.push(store.save(board));
    expect(await Promise.all(saves)).toEqual(['database', 'database', 'database']);
    expect((await storedRecord(factory, CURRENT_KEY))?.state).toEqual(board);
    expect((await storedRecord(factory, documentKey(other.documentId)))?.state).toEqual(other);
  });

  it('writes only the newest of several saves of one board waiting in line', async () => {
    const factory = new IDBFactory();
    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    const writes = countWrites(await openAssetDb(factory));
    const board = richBoard();
    const saves = [store.save(board)];
    board.pages[0].strokes.push(stroke());
    saves.push(store.save(board));
    board.pages[1].strokes.push(stroke());
    board.name = 'newest';
    saves.push(store.save(board));
    expect(await Promise.all(saves)).toEqual(['database', 'database', 'database']);
    expect(writes.count).toBe(2);
    const stored = await storedRecord(factory, CURRENT_KEY);
    expect(stored?.state).toEqual(board);
    expect(stored?.savedAt).toBe(board.updatedAt);
  });

  it('never skips a save that a list or another document follows', async () => {
    const factory = new IDBFactory();
    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    const writes = countWrites(await openAssetDb(factory));
    const board = richBoard();
    const other = createBlankState('另一份');
    const first = store.save(board);
    board.name = 'before the list';
    const beforeList = store.save(board);
    const listed = store.listDocuments();
    board.name = 'after the list';
    const afterList = store.save(board);
    const switched = store.save(other);
    await Promise.all([first, beforeList, afterList, switched]);
    expect((await listed).map((doc) => doc.name)).toEqual(['before the list']);
    expect(writes.count).toBe(4);
    expect((await storedRecord(factory, documentKey(board.documentId)))?.state.name).toBe('after the list');
    expect((await storedRecord(factory, CURRENT_KEY))?.state).toEqual(other);
  });

  it('reads "current" again when the worker breaks during the start-up read', async () => {
    const factory = new IDBFactory();
    const stored = richBoard();
    await writeBoardRecord(await openAssetDb(factory), stored, 5);
    const channel = recordingChannel(factory);
    channel.breakOnNextPost = true;
    const store = new BoardStore({ channel, indexedDB: factory, storage: memoryStorage() });
    const fallback = createBlankState();
    const read = store.hydrate(fallback);
    const saved = store.save(fallback);
    expect((await read)?.documentId).toBe(stored.documentId);
    expect(await saved).toBe('database');
  });

  it('makes saves wait for the start-up read', async () => {
    const factory = new IDBFactory();
    const stored = richBoard();
    await writeBoardRecord(await openAssetDb(factory), stored, 5);

    // As at start-up: the fallback board is in memory and a save is requested at once.
    const app = { state: createBlankState() };
    const shownFirst = app.state;
    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    void store.hydrate(app.state).then((board) => {
      if (board) app.state = board;
    });
    expect(await store.save(() => app.state)).toBe('database');

    expect(app.state.documentId).toBe(stored.documentId);
    expect((await storedRecord(factory, CURRENT_KEY))?.state).toEqual(app.state);
    expect(await storedRecord(factory, documentKey(shownFirst.documentId))).toBeUndefined();

    // Even a save of the board object itself reaches the database after the read.
    const later = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    const read = later.hydrate(shownFirst);
    expect(await later.save(shownFirst)).toBe('database');
    expect((await read)?.documentId).toBe(stored.documentId);
    expect((await storedRecord(factory, CURRENT_KEY))?.state.documentId).toBe(shownFirst.documentId);
  });
});

describe('documents', () => {
  it('lists only documents with pages, newest first, ties in key order', async () => {
    const factory = new IDBFactory();
    const board = (name: string, pages = 1): BoardState => {
      const state = createBlankState(name);
      state.pages = Array.from({ length: pages }, () => createBlankPage());
      return state;
    };
    await putRaw(factory, [
      [CURRENT_KEY, { state: board('current'), savedAt: 99 }],
      ['backup', { state: board('other key'), savedAt: 98 }],
      ['document:d', { state: board('d'), savedAt: 5 }],
      ['document:a', { state: board('a', 3), savedAt: 5 }],
      ['document:b', { state: board('b') }],
      ['document:c', { state: { ...board('c'), pages: [] }, savedAt: 50 }],
      ['document:e', { state: board('e'), savedAt: 9 }],
      ['document:f', { state: 'broken', savedAt: 70 }],
      ['document:g', 'no record'],
    ]);
    const entries = await listDocumentSummaries(await openAssetDb(factory));
    expect(entries.map((entry) => [entry.key, entry.savedAt])).toEqual([
      ['document:e', 9],
      ['document:a', 5],
      ['document:d', 5],
      ['document:b', 0],
    ]);

    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    const summaries = await store.listDocuments();
    expect(summaries.map((doc) => doc.documentId)).toEqual(['e', 'a', 'd', 'b']);
    expect(summaries[1]).toEqual({ key: 'document:a', documentId: 'a', name: 'a', pageCount: 3, savedAt: 5 });
  });

  it('a database of the earlier version opens with its boards as they were, and lists them from summaries after that', async () => {
    const factory = new IDBFactory();
    const lesson = richBoard();
    // What the earlier version left: boards and assets only, no summaries.
    await new Promise<void>((resolve, reject) => {
      const opening = factory.open(ASSET_DB, 2);
      opening.onupgradeneeded = () => {
        opening.result.createObjectStore('assets');
        opening.result.createObjectStore(BOARD_STORE);
      };
      opening.onsuccess = () => {
        const transaction = opening.result.transaction(BOARD_STORE, 'readwrite');
        transaction.objectStore(BOARD_STORE).put({ state: lesson, savedAt: 7 }, CURRENT_KEY);
        transaction.objectStore(BOARD_STORE).put({ state: lesson, savedAt: 7 }, documentKey(lesson.documentId));
        transaction.oncomplete = () => {
          opening.result.close();
          resolve();
        };
        transaction.onerror = () => reject(transaction.error);
      };
      opening.onerror = () => reject(opening.error);
    });

    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    expect(await store.hydrate(createBlankState())).toEqual(lesson);
    const listed = await store.listDocuments();
    expect(listed).toEqual([{ key: documentKey(lesson.documentId), documentId: lesson.documentId, name: lesson.name, pageCount: 2, savedAt: 7 }]);
    // The summary is kept now: the next listing needs no board at all.
    expect(await summaryIn(factory, documentKey(lesson.documentId))).toEqual(listed[0]);

    // A save keeps the summary in step with the board; a delete removes both.
    lesson.name = '改过的名字';
    const other = createBlankState('另一份');
    await store.save(lesson);
    await store.save(other);
    expect(await summaryIn(factory, documentKey(lesson.documentId))).toMatchObject({ name: '改过的名字' });
    await store.deleteDocument(lesson.documentId);
    expect(await summaryIn(factory, documentKey(lesson.documentId))).toBeUndefined();
    expect((await store.listDocuments()).map((doc) => doc.documentId)).toEqual([other.documentId]);
  });

  it('deletes a document but keeps "current" and every asset blob', async () => {
    const factory = new IDBFactory();
    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    expect(await store.saveAsset(new Blob(['page pixels']), 'asset-1')).toBe('asset-1');
    const generated = await store.saveAsset(new Blob(['photo']));
    expect(typeof generated).toBe('string');

    const first = richBoard();
    const second = createBlankState('第二份');
    await store.save(first);
    await store.save(second);
    await store.save(first);
    await store.deleteDocument(first.documentId);

    expect((await store.listDocuments()).map((doc) => doc.documentId)).toEqual([second.documentId]);
    expect((await storedRecord(factory, CURRENT_KEY))?.state).toEqual(first);
    expect(await store.readDocument(first.documentId, second)).toBeNull();
    expect(await (await store.getAsset('asset-1'))?.text()).toBe('page pixels');
    expect(await (await store.getAsset(generated))?.text()).toBe('photo');
    expect(await store.getAsset('missing')).toBeUndefined();
  });
});

describe('assets no board names', () => {
  const assetKeys = async (factory: IDBFactory) => {
    const db = await openAssetDb(factory);
    return new Promise<string[]>((resolve) => {
      const keys = db.transaction(ASSET_STORE).objectStore(ASSET_STORE).getAllKeys();
      keys.onsuccess = () => resolve((keys.result as string[]).sort());
    });
  };

  it('are removed; those of any stored board, of the page, of this run and of a copy read at start stay', async () => {
    const factory = new IDBFactory();
    const storage = memoryStorage();
    const store = new BoardStore({ indexedDB: factory, storage });
    const put = (key: string) => store.saveAsset(new Blob([key]), key);
    for (const key of ['orphan-1', 'orphan-2', 'in-document', 'in-current', 'in-damaged', 'in-memory', 'in-copy']) await put(key);
    const saved = richBoard();
    saved.pages[0].imports[0].assetId = 'in-document';
    await store.save(saved);
    const shown = createBlankState();
    shown.pages[0].imports = [{ ...importItem(5), assetId: 'in-current' }];
    await store.save(shown);
    await putRaw(factory, [[documentKey('damaged'), { state: { pages: 'not a list', future: { cover: 'in-damaged' } }, savedAt: 1 }]]);
    const copy = createBlankState();
    copy.pages[0].imports = [{ ...importItem(5), assetId: 'in-copy' }];
    storage.setItem(STORAGE_KEY, JSON.stringify(copy));

    // The next run: its copy read at start, a board in memory that names one more, an asset it stores itself.
    const next = new BoardStore({ indexedDB: factory, storage });
    next.load();
    const stored = next.saveAsset(new Blob(['placed soon']));
    expect(await next.removeUnreferencedAssets(['in-memory', 'unrelated text'])).toBe(2);
    expect(await assetKeys(factory)).toEqual(['in-copy', 'in-current', 'in-damaged', 'in-document', 'in-memory', await stored].sort());
  });

  it('lets nothing stored or saved after the request be removed by it', async () => {
    const factory = new IDBFactory();
    const first = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    await first.saveAsset(new Blob(['left behind']), 'orphan');
    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    const removing = store.removeUnreferencedAssets([]);
    const placed = store.saveAsset(new Blob(['pixels']));
    expect(await removing).toBe(1);
    expect(await assetKeys(factory)).toEqual([await placed]);
  });
});

describe('failures', () => {
  it('keeps the board in local storage while the database cannot be opened, and keeps trying', async () => {
    const factory = refusingFactory();
    const storage = memoryStorage();
    const store = new BoardStore({ indexedDB: factory, storage });
    const board = store.load();
    expect(await store.hydrate(board)).toBeNull();
    // A failed read is told apart from a database without "current", so the
    // app does not write the board in memory over a board it could not read.
    expect(store.hydrateFailed).toBe(true);
    const empty = new BoardStore({ indexedDB: new IDBFactory(), storage: memoryStorage() });
    expect(await empty.hydrate(empty.load())).toBeNull();
    expect(empty.hydrateFailed).toBe(false);

    expect(await store.save(board)).toBe('fallback');
    expect(JSON.parse(storage.data.get(STORAGE_KEY)!)).toEqual(JSON.parse(JSON.stringify(board)));
    board.pages[0].strokes.push(stroke(), stroke());
    expect(await store.save(board)).toBe('fallback');
    expect(JSON.parse(storage.data.get(STORAGE_KEY)!).pages[0].strokes).toHaveLength(2);
    await expect(store.listDocuments()).rejects.toThrow();
    // The failed opening is what every later call receives; it is not retried.
    expect(factory.opens).toBe(1);

    // The next run starts from that copy.
    expect(new BoardStore({ indexedDB: null, storage }).load()).toEqual(board);
  });

  it('answers "failed" and leaves the board untouched when local storage fails too', async () => {
    const store = new BoardStore({ indexedDB: refusingFactory(), storage: memoryStorage({ failWrites: true }) });
    const board = richBoard();
    const before = structuredClone(board);
    expect(await store.save(board)).toBe('failed');
    expect(board).toEqual(before);
  });

  it('removes the fallback copy after a successful database write', async () => {
    const storage = memoryStorage();
    const fallback = richBoard();
    storage.setItem(STORAGE_KEY, JSON.stringify(fallback));
    const store = new BoardStore({ indexedDB: new IDBFactory(), storage });
    const board = store.load();
    expect(board).toEqual(fallback);
    expect(await store.hydrate(board)).toBeNull();
    expect(await store.save(board)).toBe('database');
    expect(storage.data.has(STORAGE_KEY)).toBe(false);
  });

  it('loads a blank board from a missing, unreadable or page-less copy', () => {
    const cases: (string | null)[] = [null, '{not json', JSON.stringify({ pages: [] }), '42'];
    for (const text of cases) {
      const storage = memoryStorage();
      if (text !== null) storage.setItem(STORAGE_KEY, text);
      const board = new BoardStore({ indexedDB: null, storage }).load();
      expect(board.pages).toHaveLength(1);
      expect(board.pages[0].strokes).toEqual([]);
    }
    expect(new BoardStore({ indexedDB: null, storage: memoryStorage({ failReads: true }) }).load().pages).toHaveLength(1);
  });

  it('never applies an unreadable or page-less "current"', async () => {
    const unusable: unknown[] = [
      { state: { ...createBlankState(), pages: [] }, savedAt: 1 },
      { state: { ...createBlankState(), pages: [null, 3] }, savedAt: 1 },
      { state: 'text', savedAt: 1 },
      { savedAt: 1 },
      42,
    ];
    for (const record of unusable) {
      const factory = new IDBFactory();
      await putRaw(factory, [[CURRENT_KEY, record]]);
      const board = richBoard();
      const before = structuredClone(board);
      const store = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
      expect(await store.hydrate(board)).toBeNull();
      expect(board).toEqual(before);
    }
    expect(await readBoardState(await openAssetDb(new IDBFactory()))).toBeNull();
  });

  it('shares one failed opening among all callers', async () => {
    let opens = 0;
    const factory = {
      open() {
        opens += 1;
        const request = {} as IDBOpenDBRequest;
        queueMicrotask(() => request.onerror?.call(request, new Event('error')));
        return request;
      },
    } as unknown as IDBFactory;
    const first = openAssetDb(factory);
    expect(openAssetDb(factory)).toBe(first);
    await expect(first).rejects.toThrow();
    await expect(openAssetDb(factory)).rejects.toThrow();
    expect(opens).toBe(1);
  });
});
