// Node has no IndexedDB. Tests hand the store a fresh in-memory factory each;
// key ranges are built from the global constructor, as on a page or in a worker.
import { IDBKeyRange } from 'fake-indexeddb';

(globalThis as { IDBKeyRange?: unknown }).IDBKeyRange ??= IDBKeyRange;
