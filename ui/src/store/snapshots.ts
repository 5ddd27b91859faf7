// Snapshots of the board's pages for undo and redo, and what they cost.
//
// A snapshot shares what never changes and copies what may. A committed stroke
// record is never edited after its pen-up (code that changes a stroke, such as
// the eraser, replaces the record), so a snapshot keeps references to the
// stroke objects in a list of its own. Everything else on a page (paper,
// height, shapes, import items, fields we do not know) is edited in place by
// other code, so it is copied as JSON text. Copying only that keeps a
// pen-down cheap on a page of thousands of strokes, where serialising every
// sample would stall the pen.
import type { PageRecord, StrokeRecord } from '../model/records';

/**
 * Estimated bytes for each shared stroke reference: a slot in the snapshot's
 * own stroke list (8 bytes on a 64-bit engine, less with pointer compression)
 * with room for the list's spare capacity.
 */
export const SHARED_STROKE_BYTES = 16;

/**
 * Estimated bytes of one sample of a stroke. A sample is an object of eight
 * fields, most of them numbers that the engine keeps in boxes of their own;
 * measured in the web view, one takes about 105 bytes as the pen makes it or
 * as JSON text is parsed, and about 145 as read back from the database.
 */
export const SAMPLE_BYTES = 128;

/** Estimated bytes of a stroke record without its samples: its fields and its two sample lists. */
export const STROKE_RECORD_BYTES = 512;

/** One page of a snapshot. */
export interface SnapshotPage {
  /** The page as JSON text with an empty `strokes` list: fields, shapes, imports. */
  readonly text: string;
  /** The page's stroke records, the same objects the board held. */
  readonly strokes: readonly StrokeRecord[];
}

/** The pages of the board at one moment. Frozen: nothing can edit it once taken. */
export interface PageSnapshot {
  readonly pages: readonly SnapshotPage[];
}

const isSnapshotPage = (value: unknown): value is SnapshotPage =>
  typeof value === 'object' &&
  value !== null &&
  typeof (value as SnapshotPage).text === 'string' &&
  Array.isArray((value as SnapshotPage).strokes);

export function isPageSnapshot(value: unknown): value is PageSnapshot {
  if (typeof value !== 'object' || value === null) return false;
  const pages = (value as PageSnapshot).pages;
  return Array.isArray(pages) && pages.every(isSnapshotPage);
}

/** A snapshot of `pages` that later edits of the board cannot reach. */
export function takeSnapshot(pages: readonly PageRecord[]): PageSnapshot {
  const snapshotPages = pages.map((page): SnapshotPage => {
    // The placeholder keeps `strokes` where it was among the page's keys.
    const text = JSON.stringify({ ...page, strokes: [] });
    return Object.freeze({ text, strokes: Object.freeze(page.strokes.slice()) });
  });
  return Object.freeze({ pages: Object.freeze(snapshotPages) });
}

/**
 * The snapshot with its page fields revised by `revise` (which works on
 * fresh page copies and must leave their strokes alone). The stroke lists
 * stay the very same lists.
 */
export function reviseSnapshot(snapshot: PageSnapshot, revise: (pages: PageRecord[]) => void): PageSnapshot {
  const pages = restoreSnapshot(snapshot);
  revise(pages);
  const revised = pages.map((page, i): SnapshotPage => {
    const strokes = snapshot.pages[i]?.strokes ?? Object.freeze(page.strokes.slice());
    return Object.freeze({ text: JSON.stringify({ ...page, strokes: [] }), strokes });
  });
  return Object.freeze({ pages: Object.freeze(revised) });
}

/**
 * Fresh pages from a snapshot: new page objects, shape and import lists and
 * stroke lists, holding the snapshot's stroke records. The snapshot stays as
 * it was, so it can be restored again (undo, redo, undo).
 */
export function restoreSnapshot(snapshot: PageSnapshot): PageRecord[] {
  return snapshot.pages.map((entry) => {
    const page = JSON.parse(entry.text) as PageRecord;
    // Spread rather than slice: V8 copies a frozen list with slice on a slow path.
    page.strokes = [...entry.strokes];
    return page;
  });
}

/**
 * Estimated memory of what a history entry holds of its own. Text (the form
 * snapshots once had) counts two bytes per character. A snapshot counts two
 * bytes per character of its copied text (page fields, shapes, import items)
 * and SHARED_STROKE_BYTES per stroke reference; the stroke records it shares
 * are counted by the stack that holds it, and only once the board no longer
 * holds them (see SnapshotStack). Anything else counts 0.
 */
export function estimateSnapshotBytes(snapshot: unknown): number {
  if (typeof snapshot === 'string') return snapshot.length * 2;
  if (!isPageSnapshot(snapshot)) return 0;
  let bytes = 0;
  for (const page of snapshot.pages) bytes += page.text.length * 2 + page.strokes.length * SHARED_STROKE_BYTES;
  return bytes;
}

/** Committed strokes never change, so each is estimated once. */
const strokeBytes = new WeakMap<object, number>();

/**
 * Estimated memory of a stroke record with its samples: STROKE_RECORD_BYTES
 * plus SAMPLE_BYTES for each entry of `points` and `rawPoints`. 0 for what
 * is not an object.
 */
export function estimateStrokeBytes(stroke: unknown): number {
  if (typeof stroke !== 'object' || stroke === null) return 0;
  let bytes = strokeBytes.get(stroke);
  if (bytes === undefined) {
    const { points, rawPoints } = stroke as Partial<StrokeRecord>;
    const samples = (Array.isArray(points) ? points.length : 0) + (Array.isArray(rawPoints) ? rawPoints.length : 0);
    bytes = STROKE_RECORD_BYTES + samples * SAMPLE_BYTES;
    strokeBytes.set(stroke, bytes);
  }
  return bytes;
}
