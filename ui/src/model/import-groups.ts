// Imported documents on a page: the group an item belongs to, its aspect
// ratio, and the layout repair that keeps a document's pages in one column.
import { DEFAULT_PAGE_HEIGHT, MIN_PAGE_WIDTH, type ImportItem, type PageRecord } from './records';
import { isNonEmptyString, isNumber, numberOr, objectList } from './values';

/** Page width assumed for laying out imported documents before any layout exists. */
const FALLBACK_PAGE_WIDTH = 900;
/** Vertical gap between the pages of one imported document. */
const IMPORT_PAGE_GAP = 32;
/** Room kept below the lowest imported page. */
const CONTENT_MARGIN = 180;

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
