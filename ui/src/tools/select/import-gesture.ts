// Moving and scaling an imported item with the select tool. The pages of one
// imported document move and scale together and stay stacked in one column.
// Pure arithmetic over records: the tool applies the result through one edit.
import { getImportAspectRatio, getImportGroupItems, getImportHeightForWidth } from '../../model/import-groups';
import type { ImportItem, PageRecord } from '../../model/records';

/** Gap between the pages of one imported document, page units. */
export const GROUP_GAP = 32;
/** Narrowest an item can be scaled to, page units. */
export const MIN_IMPORT_WIDTH = 80;

/** Where an item of the group was when the gesture began. */
export interface ImportOrigin {
  assetId: string;
  groupIndex: number | undefined;
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface ImportGesture {
  mode: 'move' | 'resize';
  assetId: string;
  startX: number;
  startY: number;
  origin: { x: number; y: number; width: number; height: number };
  sourceRatio: number;
  /** Every item of the item's group, in group order, as it was at the press. */
  groupOrigins: ImportOrigin[];
}

const finite = (value: unknown, fallback = 0): number =>
  typeof value === 'number' && Number.isFinite(value) ? value : fallback;

const clamp = (value: number, low: number, high: number): number => Math.min(Math.max(value, low), Math.max(low, high));

function originOf(item: ImportItem): ImportOrigin {
  return {
    assetId: item.assetId,
    groupIndex: typeof item.groupIndex === 'number' ? item.groupIndex : undefined,
    x: finite(item.x),
    y: finite(item.y),
    width: finite(item.width),
    height: finite(item.height),
  };
}

/** The gesture a press on `item` starts: the item's and its whole group's positions at the press. */
export function startImportGesture(
  page: Readonly<Pick<PageRecord, 'imports'>>,
  item: ImportItem,
  mode: ImportGesture['mode'],
  press: { x: number; y: number },
): ImportGesture {
  const { x, y, width, height } = originOf(item);
  return {
    mode,
    assetId: item.assetId,
    startX: press.x,
    startY: press.y,
    origin: { x, y, width, height },
    sourceRatio: getImportAspectRatio(item),
    groupOrigins: getImportGroupItems(page, item).map(originOf),
  };
}

/** The new places of the moved items, by asset id. */
export type ImportPlacement = Map<string, { x: number; y: number; width: number; height: number }>;

/**
 * Where the pointer at `point` puts the gesture's item (and its group) on a
 * page `pageWidth` wide; `items` are the page's live items, for heights at a
 * new width.
 */
export function dragImport(gesture: ImportGesture, point: { x: number; y: number }, pageWidth: number, items: readonly ImportItem[]): ImportPlacement {
  const dx = point.x - gesture.startX;
  const dy = point.y - gesture.startY;
  const { origin } = gesture;
  const grouped = gesture.groupOrigins.length > 1;
  if (gesture.mode === 'move') {
    if (grouped) return layoutImportGroup(gesture.assetId, gesture.groupOrigins, items, origin.x + dx, origin.y + dy, undefined, pageWidth);
    return new Map([[gesture.assetId, {
      x: clamp(origin.x + dx, 0, pageWidth - origin.width),
      y: Math.max(0, origin.y + dy),
      width: origin.width,
      height: origin.height,
    }]]);
  }
  // Scaling follows the larger of the two movements, the height through the picture's own shape.
  const wanted = Math.abs(dx) >= Math.abs(dy) ? origin.width + dx : (origin.height + dy) / gesture.sourceRatio;
  const widest = origin.width > 0 ? (pageWidth - origin.x) / origin.width : 1;
  const factor = origin.width > 0 ? Math.min(Math.max(wanted, MIN_IMPORT_WIDTH) / origin.width, widest) : 1;
  const width = origin.width * factor;
  if (grouped) return layoutImportGroup(gesture.assetId, gesture.groupOrigins, items, origin.x, origin.y, width, pageWidth);
  return new Map([[gesture.assetId, { x: origin.x, y: origin.y, width, height: origin.height * factor }]]);
}

/**
 * Lays out a document's pages as one column: every page at the column's x
 * (and at `width`, with the height its picture gives, when one is given);
 * the dragged page at `y`, the others stacked below and above it with gaps
 * of 32; a column reaching above the page's top moves down to start at 0.
 */
export function layoutImportGroup(
  draggedId: string,
  origins: readonly ImportOrigin[],
  items: readonly ImportItem[],
  x: number,
  y: number,
  width: number | undefined,
  pageWidth: number,
): ImportPlacement {
  const order = [...origins].sort((a, b) => (a.groupIndex ?? a.y) - (b.groupIndex ?? b.y));
  const live = new Map(items.map((item) => [item.assetId, item]));
  const columnWidth = width ?? Math.max(...order.map((origin) => origin.width));
  const columnX = clamp(x, 0, pageWidth - columnWidth);
  const sized = order.map((origin) => {
    const item = live.get(origin.assetId);
    const height = width === undefined || !item ? origin.height : getImportHeightForWidth(item, width);
    return { assetId: origin.assetId, width: width ?? origin.width, height };
  });
  const dragged = Math.max(0, sized.findIndex((entry) => entry.assetId === draggedId));
  const tops: number[] = new Array(sized.length);
  tops[dragged] = y;
  for (let i = dragged + 1; i < sized.length; i++) tops[i] = tops[i - 1] + sized[i - 1].height + GROUP_GAP;
  for (let i = dragged - 1; i >= 0; i--) tops[i] = tops[i + 1] - sized[i].height - GROUP_GAP;
  const shift = Math.max(0, -Math.min(...tops));
  return new Map(sized.map((entry, i) => [entry.assetId, { x: columnX, y: tops[i] + shift, width: entry.width, height: entry.height }]));
}
