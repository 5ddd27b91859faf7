// The rules every stored board passes through before it becomes the board in
// memory. A stored board may come from an older version, or be damaged: what
// can be read is kept, a value out of all proportion is brought to the
// nearest sensible one, and only what cannot be read (a field, a stroke, a
// page) is dropped, never the whole board. Each such repair is told to the
// caller's `report`, so the user can be told that part of the board could not
// be read. Completing older records (a missing list, an older colour key) is
// routine and not reported.
import { normalizePaperColor } from './paper';
import {
  createBlankState,
  DEFAULT_PAGE_HEIGHT,
  MIN_PAGE_WIDTH,
  uid,
  type BoardMediaDevices,
  type BoardState,
  type ImportItem,
  type PageRecord,
  type ShapeRecord,
  type StrokeRecord,
} from './records';
import { repairDocumentGroups } from './import-groups';
import { isNonEmptyString, isNumber, isRecord, nestsWithin, numberOr, type Stored } from './values';

/** Receives one line, in English, for each part of a stored board that could not be read as it was. */
export type ProblemReport = (problem: string) => void;

/**
 * The tallest page kept, in page units. The sheet on screen is the page
 * height times the display scale in pixels, and the web view lays out no
 * element taller than 33,554,431 pixels: a stored height of 1e308 left a
 * writing layer of that size with nothing usable on it. A million units fit
 * even at the largest display scale a document can get (an 8K-wide window
 * showing the narrowest page: 7,680 / 260, about 29.5 pixels per unit), and a
 * page only gets that tall by growing through some 1,400 screens or by an
 * imported document of about 540 A4 pages.
 */
export const MAX_PAGE_HEIGHT = 1_000_000;

/**
 * The widest page kept, in page units. A document's page width is the width
 * in pixels of the area it was first laid out in, so a real one is no wider
 * than a window; 20,000 leaves room for a window spread over several screens.
 * A wider page (1e308, say) would show at a display scale of nearly nothing.
 */
export const MAX_COORDINATE_WIDTH = 20_000;

/**
 * The longest document id kept. The id is part of the key a board is stored
 * under, and a save writes the board under two keys in one request: with an
 * id of 50 million characters that request is larger than the database of
 * the web view accepts (128 MiB), so every save failed. Ids this app gives
 * are 36 characters.
 */
export const MAX_DOCUMENT_ID_LENGTH = 200;

/**
 * The longest name kept. The name field takes 36 characters; a name of
 * millions of characters (which only damage can leave) is written twice by
 * every save, like the id, and makes every save fail.
 */
export const MAX_NAME_LENGTH = 200;

/**
 * How many levels of objects and lists one field of a record may nest.
 * Storing a board (in the database, to the store's worker, as JSON text)
 * copies it recursively; in the web view's worker the copy runs out of stack
 * about 1,500 levels down, and a record nested that deeply even reads back
 * from the database as nothing. Records this app writes nest two levels below
 * a field (a stroke's samples), so 100 leaves ample room for fields a later
 * version may add and stays far from where copying fails.
 */
export const MAX_FIELD_NESTING = 100;

const ignore: ProblemReport = () => undefined;

/** The lists of a page, whose entries are checked one by one. */
const PAGE_LISTS = ['strokes', 'shapes', 'imports'];
/** The fields a stroke is drawn from. */
const STROKE_SAMPLES = ['points', 'rawPoints'];
/** The parts of a board checked on their own. */
const BOARD_PARTS = ['pages', 'mediaDevices'];

/** A short description of a stored value, bounded however large the value is. */
function describe(value: unknown): string {
  if (typeof value === 'number') return String(value);
  if (typeof value === 'string') return value.length > 40 ? `a text of ${value.length} characters` : JSON.stringify(value);
  if (value === null) return 'null';
  return Array.isArray(value) ? 'a list' : `a value of type ${typeof value}`;
}

const fieldName = (key: string): string => JSON.stringify(key.length > 40 ? `${key.slice(0, 40)}…` : key);

/**
 * `record` without the fields that nest deeper than MAX_FIELD_NESTING (the
 * same object when it has none, so a stroke keeps its identity). Fields named
 * in `skip` are checked by the caller.
 */
function withoutDeepFields<T extends Stored>(record: T, report: ProblemReport, skip: readonly string[] = [], nesting = true): T {
  if (!nesting) return record;
  let kept: Stored | null = null;
  for (const key in record) {
    if (skip.includes(key) || nestsWithin(record[key], MAX_FIELD_NESTING)) continue;
    kept ??= { ...record };
    delete kept[key];
    report(`field ${fieldName(key)} nests more than ${MAX_FIELD_NESTING} levels deep and was dropped`);
  }
  return (kept ?? record) as T;
}

/**
 * The record entries of a stored list, each without fields too deep to be
 * stored again; an entry that loses one of its `essential` fields that way
 * is dropped whole (a stroke without its samples cannot be drawn). A missing
 * list (or null) is empty; anything else that is not a list, and entries
 * that are not records, are dropped and reported.
 */
function readableRecords<T>(
  value: unknown,
  name: string,
  report: ProblemReport,
  essential: readonly string[] = [],
  nesting = true,
): T[] {
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) {
    report(`${name} is ${describe(value)}, not a list, and was dropped`);
    return [];
  }
  const records: T[] = [];
  let dropped = 0;
  value.forEach((entry: unknown, index) => {
    if (!isRecord(entry)) {
      dropped += 1;
      return;
    }
    const where = `${name} ${index + 1}`;
    const readable = withoutDeepFields(entry, (problem) => report(`${where}: ${problem}`), [], nesting);
    if (readable !== entry && essential.some((key) => key in entry && !(key in readable))) {
      report(`${where} cannot be drawn without that field and was dropped`);
      return;
    }
    records.push(readable as T);
  });
  if (dropped > 0) report(`${dropped} of ${value.length} ${name} are not records and were dropped`);
  return records;
}

/**
 * A stored page height within [1600, MAX_PAGE_HEIGHT]. The layout never
 * shows a page shorter than 1600 units, so a smaller height is raised without
 * a word: nothing on the page moves.
 */
function readPageHeight(value: unknown, report: ProblemReport): number {
  if (value === undefined) return DEFAULT_PAGE_HEIGHT;
  if (!isNumber(value)) {
    report(`height ${describe(value)} is not a number; ${DEFAULT_PAGE_HEIGHT} is used`);
    return DEFAULT_PAGE_HEIGHT;
  }
  if (value > MAX_PAGE_HEIGHT) {
    report(`height ${value} is above ${MAX_PAGE_HEIGHT}; ${MAX_PAGE_HEIGHT} is used`);
    return MAX_PAGE_HEIGHT;
  }
  return Math.max(value, DEFAULT_PAGE_HEIGHT);
}

/**
 * A stored page width within [MIN_PAGE_WIDTH, MAX_COORDINATE_WIDTH], or null
 * (laid out again at the next layout) for null, 0 and what is not a number.
 */
function readCoordinateWidth(value: unknown, report: ProblemReport): number | null {
  if (value === undefined || value === null || value === 0) return null;
  if (!isNumber(value)) {
    report(`coordinateWidth ${describe(value)} is not a number; the page width is laid out again`);
    return null;
  }
  const width = Math.min(Math.max(value, MIN_PAGE_WIDTH), MAX_COORDINATE_WIDTH);
  if (width !== value) report(`coordinateWidth ${value} is outside ${MIN_PAGE_WIDTH} to ${MAX_COORDINATE_WIDTH}; ${width} is used`);
  return width;
}

/**
 * The stored id, or a new one when there is none or it is too long to be
 * stored under. A new id makes the board a new document: the next save
 * stores it under its own key (and as the board opened at start-up), and a
 * record under the old key, if the database holds one, stays listed beside it
 * until the user deletes it. A shortened id would instead be the same at every
 * reading, so reopening the old record would overwrite, with the old content,
 * the copy the user has been working on since.
 */
function readDocumentId(value: unknown, report: ProblemReport): string {
  if (!isNonEmptyString(value)) return uid();
  if (value.length <= MAX_DOCUMENT_ID_LENGTH) return value;
  report(`documentId is ${value.length} characters long, too long to store; the board gets a new id`);
  return uid();
}

function readName(value: string, report: ProblemReport): string {
  if (value.length <= MAX_NAME_LENGTH) return value;
  report(`name is ${value.length} characters long; its first ${MAX_NAME_LENGTH} are kept`);
  return value.slice(0, MAX_NAME_LENGTH);
}

function readMediaDevices(value: unknown, base: BoardMediaDevices, report: ProblemReport, nesting: boolean): BoardMediaDevices {
  if (!isRecord(value)) return { ...base };
  const devices = withoutDeepFields(value, (problem) => report(`mediaDevices: ${problem}`), [], nesting);
  return {
    ...devices,
    cameraId: typeof devices.cameraId === 'string' ? devices.cameraId : '',
    microphoneId: typeof devices.microphoneId === 'string' ? devices.microphoneId : '',
  };
}

/**
 * A stored page made ready for use, as a new object; the stored one is not
 * changed. Its fields are laid over the page defaults, the colour key is
 * normalised and the blank-frame flag becomes a boolean. Beyond that, a page
 * that lacks a list (or holds something else there) gets an empty one, a
 * height that is not a number becomes 1600 and one out of all proportion the
 * nearest limit, a page without an id gets a new one, and a page without a
 * paper style gets "blank" (which is how such a page looks anyway). Entries
 * of its lists that are not records are dropped, and so is any field nested
 * too deeply to be stored again (with its stroke, when the field holds the
 * stroke's samples). Import items are copied because the group
 * repair moves them; strokes and shapes keep their identity (caches key on
 * strokes) unless a field had to be dropped.
 */
export function completePage(stored: unknown, report: ProblemReport = ignore, nesting = true): PageRecord {
  const source = isRecord(stored) ? withoutDeepFields(stored, report, PAGE_LISTS, nesting) : {};
  return {
    ...source,
    id: isNonEmptyString(source.id) ? source.id : uid(),
    paper: typeof source.paper === 'string' ? source.paper : 'blank',
    background: normalizePaperColor(source.background),
    height: readPageHeight(source.height, report),
    autoBlankPageAdded: Boolean(source.autoBlankPageAdded),
    strokes: readableRecords<StrokeRecord>(source.strokes, 'strokes', report, STROKE_SAMPLES, nesting),
    shapes: readableRecords<ShapeRecord>(source.shapes, 'shapes', report, [], nesting),
    imports: readableRecords<ImportItem>(source.imports, 'imports', report, [], nesting).map((item) => ({ ...item })),
  };
}

/**
 * Lays a stored board over `base` and cleans what the board in memory relies
 * on. Null when no usable page is left. Page entries that are not objects are
 * dropped, and the active index follows the page it pointed at. Import groups
 * are repaired with the stored page width, else the base's, else
 * `logicalWidth`, else 900.
 */
function normalizeOver(
  stored: Stored,
  base: BoardState,
  logicalWidth: number | null | undefined,
  report: ProblemReport,
  nesting = true,
): BoardState | null {
  const readable = withoutDeepFields(stored, report, BOARD_PARTS, nesting);
  const entries: unknown[] = Array.isArray(readable.pages) ? readable.pages : [];
  if (readable.pages !== undefined && !Array.isArray(readable.pages)) report(`pages is ${describe(readable.pages)}, not a list`);
  const requested = typeof readable.activePage === 'number' && !Number.isNaN(readable.activePage) ? readable.activePage : 0;
  const pages: PageRecord[] = [];
  let activePage = requested;
  entries.forEach((entry, index) => {
    if (isRecord(entry)) {
      pages.push(completePage(entry, (problem) => report(`page ${index + 1}: ${problem}`), nesting));
      return;
    }
    report(`page ${index + 1} is ${describe(entry)}, not a page, and was dropped`);
    if (index < requested) activePage -= 1;
  });
  if (pages.length === 0) {
    report('the board has no readable page');
    return null;
  }

  const coordinateWidth = 'coordinateWidth' in readable ? readCoordinateWidth(readable.coordinateWidth, report) : base.coordinateWidth;
  pages.forEach((page, index) => {
    repairDocumentGroups(page, coordinateWidth ?? base.coordinateWidth, logicalWidth);
    // Imported pages placed absurdly far down would stretch the page again.
    if (!(page.height <= MAX_PAGE_HEIGHT)) {
      report(`page ${index + 1}: imported pages reach below ${MAX_PAGE_HEIGHT}; the page ends there`);
      page.height = MAX_PAGE_HEIGHT;
    }
  });

  const state: BoardState = { ...base, ...readable } as BoardState;
  state.documentId = readDocumentId(readable.documentId, report);
  state.createdAt = isNumber(readable.createdAt) ? readable.createdAt : Date.now();
  // A field of the wrong kind counts as missing: the base's value stays.
  state.name = typeof readable.name === 'string' ? readName(readable.name, report) : base.name;
  state.updatedAt = numberOr(readable.updatedAt, base.updatedAt);
  state.coordinateWidth = coordinateWidth;
  state.mediaDevices = readMediaDevices(readable.mediaDevices, base.mediaDevices, report, nesting);
  state.pages = pages;
  state.activePage = Math.floor(Math.min(Math.max(activePage, 0), pages.length - 1));
  return state;
}

/**
 * A board read from the database, laid over the board in memory: a field the
 * stored board lacks keeps its value from `current`. Import groups are
 * repaired with the stored page width, or the current one when it has none.
 * Null when the stored board has no usable page; `current` is never changed.
 * What could not be read as stored goes to `report`.
 */
export function normalizeSavedState(
  stored: unknown,
  current: BoardState,
  logicalWidth?: number | null,
  report: ProblemReport = ignore,
  /**
   * Whether to drop fields nested too deeply to be stored again. A board that
   * reached the page as a structured copy (read from the database, sent by
   * the store's worker) has been copied already, so it can be copied again:
   * the store skips the walk over every sample that the check costs.
   */
  nesting = true,
): BoardState | null {
  if (stored === null || stored === undefined) return null;
  if (!isRecord(stored)) {
    report(`the stored board is ${describe(stored)}, not a board`);
    return null;
  }
  return normalizeOver(stored, current, logicalWidth, report, nesting);
}

/**
 * The local copy read at start-up, before the database is open, laid over a
 * fresh blank board. A copy that cannot be parsed or has no usable page
 * gives the blank board itself, and says so to `report`.
 */
export function normalizeFallbackState(text: string | null, logicalWidth?: number | null, report: ProblemReport = ignore): BoardState {
  return readFallbackState(text, logicalWidth, report) ?? createBlankState();
}

/** The local copy as a board, or null when there is none or nothing of it can be read. */
export function readFallbackState(text: string | null, logicalWidth?: number | null, report: ProblemReport = ignore): BoardState | null {
  if (!text) return null;
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    report('the local copy is not valid JSON');
    return null;
  }
  if (!isRecord(stored)) {
    report(`the local copy is ${describe(stored)}, not a board`);
    return null;
  }
  return normalizeOver(stored, createBlankState(), logicalWidth, report);
}
