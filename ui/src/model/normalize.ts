// The rules every stored board passes through before it becomes the board in
// memory.
import { normalizePaperColor } from './paper';
import { createBlankState, DEFAULT_PAGE_HEIGHT, uid, type BoardState, type ImportItem, type PageRecord, type ShapeRecord, type StrokeRecord } from './records';
import { repairDocumentGroups } from './import-groups';
import { isNonEmptyString, isNumber, isRecord, numberOr, objectList, type Stored } from './values';

/**
 * A stored page made ready for use, as a new object; the stored one is not
 * changed. Its fields are laid over the page defaults, the colour key is
 * normalised and the blank-frame flag becomes a boolean. Beyond that, a page
 * that lacks a list (or holds something else there) gets an empty one, a
 * height that is not a number becomes 1600, a page without an id gets a new
 * one, and a page without a paper style gets "blank" (which is how such a
 * page looks anyway). Import items are copied because the group repair moves
 * them; strokes and shapes keep their identity (caches key on strokes).
 */
export function completePage(stored: unknown): PageRecord {
  const source = isRecord(stored) ? stored : {};
  return {
    ...source,
    id: isNonEmptyString(source.id) ? source.id : uid(),
    paper: typeof source.paper === 'string' ? source.paper : 'blank',
    background: normalizePaperColor(source.background),
    height: numberOr(source.height, DEFAULT_PAGE_HEIGHT),
    autoBlankPageAdded: Boolean(source.autoBlankPageAdded),
    strokes: objectList<StrokeRecord>(source.strokes),
    shapes: objectList<ShapeRecord>(source.shapes),
    imports: objectList<ImportItem>(source.imports).map((item) => ({ ...item })),
  };
}

/**
 * Lays a stored board over `base` and cleans what the board in memory relies
 * on. Null when no usable page is left. Page entries that are not objects are
 * dropped, and the active index follows the page it pointed at.
 */
function normalizeOver(stored: Stored, base: BoardState, repairWidth: unknown, logicalWidth?: number | null): BoardState | null {
  const entries = Array.isArray(stored.pages) ? stored.pages : [];
  const requested = typeof stored.activePage === 'number' && !Number.isNaN(stored.activePage) ? stored.activePage : 0;
  const pages: PageRecord[] = [];
  let activePage = requested;
  entries.forEach((entry, index) => {
    if (isRecord(entry)) pages.push(completePage(entry));
    else if (index < requested) activePage -= 1;
  });
  if (pages.length === 0) return null;
  for (const page of pages) repairDocumentGroups(page, repairWidth, logicalWidth);

  const state: BoardState = { ...base, ...stored } as BoardState;
  state.documentId = isNonEmptyString(stored.documentId) ? stored.documentId : uid();
  state.createdAt = isNumber(stored.createdAt) ? stored.createdAt : Date.now();
  // A field of the wrong kind counts as missing: the base's value stays.
  state.name = typeof stored.name === 'string' ? stored.name : base.name;
  state.updatedAt = numberOr(stored.updatedAt, base.updatedAt);
  if (!('coordinateWidth' in stored)) state.coordinateWidth = base.coordinateWidth;
  else state.coordinateWidth = isNumber(stored.coordinateWidth) && stored.coordinateWidth > 0 ? stored.coordinateWidth : null;
  const devices = stored.mediaDevices;
  state.mediaDevices = isRecord(devices)
    ? {
        ...devices,
        cameraId: typeof devices.cameraId === 'string' ? devices.cameraId : '',
        microphoneId: typeof devices.microphoneId === 'string' ? devices.microphoneId : '',
      }
    : { ...base.mediaDevices };
  state.pages = pages;
  state.activePage = Math.floor(Math.min(Math.max(activePage, 0), pages.length - 1));
  return state;
}

/**
 * A board read from the database, laid over the board in memory: a field the
 * stored board lacks keeps its value from `current`. Import groups are
 * repaired with the stored page width, or the current one when it has none.
 * Null when the stored board has no pages; `current` is never changed.
 */
export function normalizeSavedState(stored: unknown, current: BoardState, logicalWidth?: number | null): BoardState | null {
  if (!isRecord(stored)) return null;
  const width = isNumber(stored.coordinateWidth) && stored.coordinateWidth !== 0 ? stored.coordinateWidth : current.coordinateWidth;
  return normalizeOver(stored, current, width, logicalWidth);
}

/**
 * The local copy read at start-up, before the database is open, laid over a
 * fresh blank board. A copy that cannot be parsed or has no pages gives the
 * blank board itself.
 */
export function normalizeFallbackState(text: string | null, logicalWidth?: number | null): BoardState {
  const blank = createBlankState();
  if (!text) return blank;
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return blank;
  }
  if (!isRecord(stored)) return blank;
  return normalizeOver(stored, blank, stored.coordinateWidth, logicalWidth) ?? blank;
}
