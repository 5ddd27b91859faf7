// The board's records and the rules every stored board passes through before
// it becomes the board in memory. Records are plain JSON-like objects: they are
// stored whole, copied into undo snapshots and overlay frames, and every field
// we do not know travels along untouched (hence the index signatures).

import type { RawSample, StrokeRecord as EngineStrokeRecord, StrokeSample } from '../ink/engine';
import { normalizePaperColor } from '../board/paper';

export const DEFAULT_PAGE_HEIGHT = 1600;
export const DEFAULT_DOCUMENT_NAME = '未命名手稿';
export const MIN_PAGE_WIDTH = 260;

/** Page width assumed for laying out imported documents before any layout exists. */
const FALLBACK_PAGE_WIDTH = 900;
/** Vertical gap between the pages of one imported document. */
const IMPORT_PAGE_GAP = 32;
/** Room kept below the lowest imported page. */
const CONTENT_MARGIN = 180;

/** A committed stroke. Older records may lack the brush and version fields. */
export interface StrokeRecord extends EngineStrokeRecord {
  id: string;
  style: string;
  color: string;
  size: number;
  points: StrokeSample[];
  rawPoints: RawSample[];
  stabilizer?: boolean;
  inkMode?: string;
  rawPointVersion?: number;
  engineVersion?: number;
  stabilizationVersion?: number;
  inkPipelineVersion?: number;
  pressureEnabled?: boolean;
  brushVersion?: number;
  brush?: string;
  renderEngine?: string;
  renderVersion?: number;
  completed?: boolean;
}

export interface ShapeRecord {
  id: string;
  type: string;
  x: number;
  y: number;
  width: number;
  height: number;
  rotation: number;
  color: string;
  size: number;
  vertices?: [number, number][];
  startX?: number;
  startY?: number;
  endX?: number;
  endY?: number;
  [field: string]: unknown;
}

/** An imported image or one page of an imported document; pixels live in the asset store. */
export interface ImportItem {
  assetId: string;
  name: string;
  type: string;
  /** Older items have no group fields; see `getImportGroupKey`. */
  groupId?: string;
  groupIndex?: number;
  sourcePixelWidth: number;
  sourcePixelHeight: number;
  x: number;
  y: number;
  width: number;
  height: number;
  [field: string]: unknown;
}

export interface PageRecord {
  id: string;
  paper: string;
  background: string;
  height: number;
  autoBlankPageAdded: boolean;
  strokes: StrokeRecord[];
  shapes: ShapeRecord[];
  imports: ImportItem[];
  [field: string]: unknown;
}

export interface BoardMediaDevices {
  cameraId: string;
  microphoneId: string;
  [field: string]: unknown;
}

export interface BoardState {
  documentId: string;
  name: string;
  createdAt: number;
  updatedAt: number;
  activePage: number;
  /** Null until the document is first laid out, then fixed. */
  coordinateWidth: number | null;
  mediaDevices: BoardMediaDevices;
  /** Never empty. */
  pages: PageRecord[];
  [field: string]: unknown;
}

type Stored = Record<string, unknown>;

const isRecord = (value: unknown): value is Stored =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const isNonEmptyString = (value: unknown): value is string => typeof value === 'string' && value !== '';
const numberOr = (value: unknown, fallback: number): number => (isNumber(value) ? value : fallback);

export function uid(): string {
  const source = typeof crypto === 'undefined' ? undefined : crypto;
  if (source && typeof source.randomUUID === 'function') return source.randomUUID();
  return `${Date.now()}-${Math.random().toString(16).slice(2)}`;
}

export function createBlankPage(): PageRecord {
  return {
    id: uid(),
    paper: 'dots',
    background: 'white',
    height: DEFAULT_PAGE_HEIGHT,
    autoBlankPageAdded: false,
    strokes: [],
    shapes: [],
    imports: [],
  };
}

export function createBlankState(name?: string): BoardState {
  const now = Date.now();
  return {
    documentId: uid(),
    name: name || DEFAULT_DOCUMENT_NAME,
    createdAt: now,
    updatedAt: now,
    activePage: 0,
    coordinateWidth: null,
    mediaDevices: { cameraId: '', microphoneId: '' },
    pages: [createBlankPage()],
  };
}

/** A new list holding only the object entries: a null stroke would break every painter. */
function objectList<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value.filter(isRecord) as unknown as T[]) : [];
}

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

/* ---------------------------------------------------------------- imports */

/** Height over width of an item: of its pixels, else of its placement, else 1. */
export function getImportAspectRatio(item: Readonly<Partial<ImportItem>>): number {
  const { sourcePixelWidth: pw, sourcePixelHeight: ph, width, height } = item;
  if (isNumber(pw) && isNumber(ph) && pw > 0 && ph > 0) return ph / pw;
  if (isNumber(width) && isNumber(height) && width > 0 && height > 0) return height / width;
  return 1;
}

/** The height an item takes at `width` (at least 1 unit wide) keeping its aspect ratio. */
export function getImportHeightForWidth(item: Readonly<Partial<ImportItem>>, width: unknown): number {
  return Math.max(1, isNumber(width) ? width : 1) * getImportAspectRatio(item);
}

/**
 * The key shared by the pages of one imported document. Older items have no
 * `groupId`: their pages are recognised by the file name before " · ", and an
 * image is always a group of its own.
 */
export function getImportGroupKey(item: Readonly<Partial<ImportItem>>): string {
  if (isNonEmptyString(item.groupId)) return item.groupId;
  const type = typeof item.type === 'string' ? item.type : '';
  if (type === 'image') return `image:${String(item.assetId ?? '')}`;
  const name = typeof item.name === 'string' ? item.name : '';
  return `${type}:${name.split(' · ')[0]}`;
}

/** Order within a group: the page number, or the position for items without one. */
const groupOrder = (item: Readonly<Partial<ImportItem>>): number =>
  isNumber(item.groupIndex) ? item.groupIndex : numberOr(item.y, 0);

const byGroupOrder = (a: Readonly<Partial<ImportItem>>, b: Readonly<Partial<ImportItem>>): number =>
  groupOrder(a) - groupOrder(b);

/**
 * The items of `page` in the same group as `item`, in page order. The item
 * itself is in the result when it lies on that page.
 */
export function getImportGroupItems(page: Readonly<Pick<PageRecord, 'imports'>>, item: Readonly<Partial<ImportItem>>): ImportItem[] {
  const key = getImportGroupKey(item);
  return objectList<ImportItem>(page.imports)
    .filter((other) => getImportGroupKey(other) === key)
    .sort(byGroupOrder);
}

/** The element at index ⌊n/2⌋ of the ascending values: the upper middle for an even count. */
function upperMedian(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

/**
 * Lays every imported document on `page` out again as one column of equally
 * wide pages with fixed gaps, and makes the page reach below the lowest of
 * them. Changes the page and its items in place; images are never moved.
 */
export function repairDocumentGroups(
  page: Pick<PageRecord, 'imports'> & { height?: unknown },
  coordinateWidth: unknown,
  logicalWidth?: number | null,
): void {
  const groups = new Map<string, ImportItem[]>();
  for (const item of objectList<ImportItem>(page.imports)) {
    if (item.type === 'image') continue;
    const key = getImportGroupKey(item);
    const group = groups.get(key);
    if (group) group.push(item);
    else groups.set(key, [item]);
  }
  if (groups.size === 0) return;

  const usable = [coordinateWidth, logicalWidth, FALLBACK_PAGE_WIDTH].find((w) => isNumber(w) && w !== 0) as number;
  const pageWidth = Math.max(MIN_PAGE_WIDTH, usable);

  for (const group of groups.values()) {
    group.sort(byGroupOrder);
    // A zero or negative width would make the pages vanish; keep at least one unit.
    const width = Math.max(1, Math.min(pageWidth, upperMedian(group.map((item) => numberOr(item.width, 1)))));
    const x = Math.min(Math.max(0, upperMedian(group.map((item) => numberOr(item.x, 0)))), pageWidth - width);
    let y = Math.max(0, Math.min(...group.map((item) => numberOr(item.y, 0))));
    for (const item of group) {
      // The height reads the old size when the item has no pixel size, so take it first.
      const height = getImportHeightForWidth(item, width);
      item.width = width;
      item.height = height;
      item.x = x;
      item.y = y;
      y += height + IMPORT_PAGE_GAP;
    }
    page.height = Math.max(numberOr(page.height, DEFAULT_PAGE_HEIGHT), y + CONTENT_MARGIN);
  }
}

/* ------------------------------------------------------------ normalising */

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
