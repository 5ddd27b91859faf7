// The messages between the page and the board store's worker.
//
// Cloning a whole board of a few thousand strokes for every autosave froze the
// page for seconds, so the page sends only what changed. Committed strokes
// never change, so each stroke record crosses once, under a key the page
// assigns; afterwards a save names it by key only. Stroke ids are no use
// here: boards from older versions may repeat them.

/** A page of the board without its strokes, and its strokes as keys in order. */
export interface PageDelta {
  /** Every field of the page except `strokes` (shapes and imports included, sent whole). */
  fields: Record<string, unknown>;
  /** Keys of the page's strokes in order; null when the page holds no stroke list. */
  strokeKeys: string[] | null;
}

/** Everything the store needs to rebuild and write the board. */
export interface BoardDelta {
  /** Every field of the board except `pages`. */
  board: Record<string, unknown>;
  pages: PageDelta[];
  /** Stroke records the store has not been sent yet (or has dropped), by key. */
  strokes: [string, unknown][];
  /** Keys no page of this save refers to: the store may forget them. */
  release: string[];
  /** Time of the write, given by the page so its copy can carry the same `updatedAt`. */
  savedAt: number;
}

/**
 * Per stored page, the keys given to its strokes (null for an entry that is
 * not a record); null for a page entry that is not a record or has no list.
 */
export type StrokeKeys = ((string | null)[] | null)[];

/** A board as stored, with the keys under which the store now holds its strokes. */
export interface ReadResult {
  /** Exactly as stored: the page normalises it against the board in memory. */
  state: unknown;
  strokeKeys: StrokeKeys;
  /**
   * The strokes came ahead in parts (answers with `part`): 'in-order' in page
   * order, each page's `strokes` holding only how many of them are its own;
   * 'by-key' with their keys, the pages named in `strokeKeys` holding none.
   */
  strokesSentAhead?: 'in-order' | 'by-key';
}

/** One document for the documents list: only what the list shows and needs. */
export interface DocumentSummary {
  /** The key under which the document is stored ("document:" and its id). */
  key: string;
  /** The id to open or delete it with. */
  documentId: string;
  /** The board's name; empty when it has none. */
  name: string;
  pageCount: number;
  /** Time of the document's last save; 0 when unknown. */
  savedAt: number;
}

export type StoreRequest =
  | { id: number; type: 'hydrate' }
  /** Stroke records of the save that follows, sent ahead in parts so no single copy blocks the page. */
  | { id: number; type: 'hold-strokes'; strokes: [string, unknown][] }
  | { id: number; type: 'save'; delta: BoardDelta }
  | { id: number; type: 'read'; documentId: string }
  | { id: number; type: 'list' }
  | { id: number; type: 'delete'; documentId: string }
  | { id: number; type: 'save-asset'; blob: Blob; key?: string }
  | { id: number; type: 'get-asset'; key: string }
  /** Removes the assets no stored board names; `keep` holds what the page may still need besides. */
  | { id: number; type: 'remove-unreferenced-assets'; keep: unknown[] };

/** What each request type answers. */
export interface StoreValues {
  hydrate: ReadResult | null;
  'hold-strokes': null;
  save: { savedAt: number };
  read: ReadResult | null;
  list: DocumentSummary[];
  delete: null;
  'save-asset': string;
  'get-asset': Blob | undefined;
  /** How many were removed. */
  'remove-unreferenced-assets': number;
}

export type StoreAnswer =
  /** Stroke records of a board being read, ahead of the read's own answer (with their keys when sent by key). */
  | { id: number; part: unknown[]; keys?: string[] }
  | { id: number; ok: true; value: StoreValues[keyof StoreValues] }
  | {
      id: number;
      ok: false;
      error: string;
      /** The save named strokes the store does not hold: the page must send them all again. */
      lostStrokes?: boolean;
    };

/** The answer that ends a request. */
export type FinalAnswer = Exclude<StoreAnswer, { part: unknown[] }>;

/** A request without its id, as the client builds it. */
export type StoreCall = StoreRequest extends infer R ? (R extends { id: number } ? Omit<R, 'id'> : never) : never;

/**
 * Where requests go: a module worker on the page, or the same handler called
 * in-process where workers are unavailable.
 */
export interface StoreChannel {
  /** Throws when the request cannot be sent (a value that cannot be cloned). */
  post(request: StoreRequest): void;
  /** Receives every answer, in the order the requests were handled. */
  onanswer: ((answer: StoreAnswer) => void) | null;
  /** The channel broke for good (the worker failed to start or died): pending answers are lost. */
  onfailure: ((error: Error) => void) | null;
  close(): void;
}
