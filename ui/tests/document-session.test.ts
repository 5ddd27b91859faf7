// Which board is in memory after start-up and document switches, with the
// real store over an in-memory IndexedDB: a save asked for while the stored
// board is still being read never writes the placeholder board.
import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, test } from 'vitest';
import { BoardModel } from '../src/model/board-model';
import { createBlankState, type StrokeRecord } from '../src/model/records';
import { Autosave } from '../src/store/autosave';
import { BoardStore, STORAGE_KEY, type DurableCopy, type FallbackStorage } from '../src/store/board-store';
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

/** The host's file copy, kept in memory: what a test needs of it is what was kept and when it was dropped. */
function memoryCopy(text: string | null = null): DurableCopy & { text: string | null; fail: boolean } {
  const copy = {
    text,
    fail: false,
    async keep(next: string) {
      if (copy.fail) throw new Error('disk full');
      copy.text = next;
    },
    async read() {
      return copy.text;
    },
    async drop() {
      copy.text = null;
    },
  };
  return copy;
}

/** A database that can never be opened, like one held at a newer version. */
const refusingFactory = () => ({ open: () => { throw new DOMException('refused', 'InvalidStateError'); } }) as unknown as IDBFactory;

describe('the durable copy', () => {
  test('while the database fails a save lands in the copy as well, and the next start shows it', async () => {
    const copy = memoryCopy();
    const broken = new BoardStore({ indexedDB: refusingFactory(), storage: memoryStorage(), durableCopy: copy });
    const first = openSession(broken);
    await first.session.startUp();
    first.model.edit((edit) => edit.setName('断电前'), { undoable: false });
    expect(await first.autosave.saveNow()).toBe('fallback');
    expect(JSON.parse(copy.text!).name).toBe('断电前');

    // Local storage never reached the disk: only the copy is left, and the database works again.
    const factory = new IDBFactory();
    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage(), durableCopy: copy });
    const next = openSession(store);
    await next.session.startUp();
    expect(next.model.state.name).toBe('断电前');
    expect(next.model.state.documentId).toBe(first.model.state.documentId);
    // Written into the database, the copy goes.
    expect((await store.listDocuments()).map((d) => d.name)).toEqual(['断电前']);
    expect(copy.text).toBeNull();
  });

  test('an older copy loses against the stored board of the same document; a copy that cannot be written is still a fallback', async () => {
    const factory = new IDBFactory();
    const lesson = createBlankState('第一课');
    const copy = memoryCopy(JSON.stringify({ ...lesson, name: '旧的', updatedAt: 1 }));
    expect(await new BoardStore({ indexedDB: factory, storage: memoryStorage() }).save(lesson)).toBe('database');
    const store = new BoardStore({ indexedDB: factory, storage: memoryStorage(), durableCopy: copy });
    const { model, session } = openSession(store);
    await session.startUp();
    expect(model.state.name).toBe('第一课');
    expect(copy.text).toBeNull();

    copy.fail = true;
    const broken = new BoardStore({ indexedDB: refusingFactory(), storage: memoryStorage(), durableCopy: copy });
    expect(await broken.save(createBlankState())).toBe('fallback');
    const nowhere = new BoardStore({ indexedDB: refusingFactory(), storage: null, durableCopy: copy });
    expect(await nowhere.save(createBlankState())).toBe('failed');
  });
});

describe('leaving the page', () => {
  test('keeps no copy of a board just read and left unchanged, and keeps one of a changed board', async () => {
    const factory = new IDBFactory();
    const lesson = createBlankState('第一课');
    expect(await new BoardStore({ indexedDB: factory, storage: memoryStorage() }).save(lesson)).toBe('database');
    const storage = memoryStorage();
    const store = new BoardStore({ indexedDB: factory, storage });
    // Saves wait until the test lets them go, so one is surely in flight when the page hides.
    let release = () => {};
    const released = new Promise<void>((done) => (release = done));
    const save = store.save.bind(store);
    store.save = async (board) => {
      await released;
      return save(board);
    };
    const { model, autosave, session } = openSession(store);
    autosave.start();
    const page = Object.assign(new EventTarget(), { visibilityState: 'hidden', defaultView: null }) as unknown as Document;
    autosave.bindSaveOnHide(page);
    const startUp = session.startUp();

    // Hidden while the stored board is being written back: nothing to keep.
    while (autosave.savesInFlight === 0) await new Promise((done) => setTimeout(done, 0));
    page.dispatchEvent(new Event('visibilitychange'));
    expect(storage.getItem(STORAGE_KEY)).toBeNull();
    release();
    await startUp;

    model.edit((edit) => edit.setName('第一课（改）'), { undoable: false });
    page.dispatchEvent(new Event('visibilitychange'));
    expect(JSON.parse(storage.getItem(STORAGE_KEY)!).name).toBe('第一课（改）');
  });
});
