// Which board is in memory after start-up and document switches, with the
// real store over an in-memory IndexedDB: a save asked for while the stored
// board is still being read never writes the placeholder board.
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, test } from 'vitest';
import { BoardModel } from '../src/model/board-model';
import { createBlankState, type StrokeRecord } from '../src/model/records';
import { Autosave } from '../src/store/autosave';
import { BoardStore, type FallbackStorage } from '../src/store/board-store';
import { DocumentSession } from '../src/store/document-session';

function memoryStorage(): FallbackStorage {
  const items = new Map<string, string>();
  return {
    getItem: (key) => items.get(key) ?? null,
    setItem: (key, value) => void items.set(key, value),
    removeItem: (key) => void items.delete(key),
  };
}

function openSession(store: BoardStore) {
  const model = new BoardModel(createBlankState());
  const toasts: string[] = [];
  const autosave = new Autosave(model, store, { showSaveState: () => {}, showToast: (text) => toasts.push(text) });
  const session = new DocumentSession(model, store, autosave, {
    endGesture: () => {},
    logicalWidth: () => 1200,
    showToast: (text) => toasts.push(text),
    boardReady: () => {},
  }, false);
  return { model, autosave, session, toasts };
}

describe('start-up', () => {
  test('a save asked for during the start-up read waits for the stored board and never writes the placeholder', async () => {
    const factory = new IDBFactory();
    const lesson = createBlankState('第一课');
    lesson.pages[0].strokes.push({ id: 's1', style: 'pen', color: '#000', size: 2, points: [], rawPoints: [] } as StrokeRecord);
    expect(await new BoardStore({ indexedDB: factory, storage: memoryStorage() }).save(lesson)).toBe('database');

    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage() });
    // Whoever else waits on the read (instrumentation, a later caller) must not change the order of things.
    const read = store.hydrate.bind(store);
    store.hydrate = (...args) => read(...args).then((board) => board);
    const { model, autosave, session } = openSession(store);
    const startUp = session.startUp();
    const early = autosave.saveNow();
    await Promise.all([startUp, early]);

    expect(model.state.documentId).toBe(lesson.documentId);
    expect(session.ready).toBe(true);
    const documents = await store.listDocuments();
    expect(documents.map((d) => d.documentId)).toEqual([lesson.documentId]);
  });
});
