// Where an import run puts its items: one centred column below the top of
// what the user sees, each item as wide as its pixels within a band of the
// page's width, so that small images stay legible and large ones fit.
import type { ImportItem } from '../model/records';
import { numberOr } from '../model/values';

/** The first item's distance below the top of the visible rectangle. */
export const IMPORT_START_OFFSET = 42;
/** Vertical gap between successive items of one import run. */
export const IMPORT_ITEM_GAP = 32;
/** Free page height kept below an imported item. */
export const IMPORT_PAGE_RESERVE = 180;
/** Narrowest item, as a fraction of the page's width. */
export const IMPORT_MIN_WIDTH_FRACTION = 0.46;
/** Widest item, as a fraction of the page's width. */
export const IMPORT_MAX_WIDTH_FRACTION = 0.9;

/** The y of the first item of a run, given the top of the visible rectangle in page units. */
export const getImportStartY = (visibleTop: number): number =>
  Math.max(IMPORT_START_OFFSET, numberOr(visibleTop, 0) + IMPORT_START_OFFSET);

/** The record fields that describe what was imported, as opposed to where it goes. */
export type ImportItemSource = Pick<
  ImportItem,
  'assetId' | 'name' | 'type' | 'groupId' | 'groupIndex' | 'sourcePixelWidth' | 'sourcePixelHeight'
>;

export interface ImportPlacement {
  item: ImportItem;
  /** Where the next item of the run goes. */
  nextY: number;
  /** The page's height once it holds the item. */
  pageHeight: number;
}

/**
 * The record of an item placed with its top at `top` on a page `logicalWidth`
 * units wide and `pageHeight` tall. Inside the width band one source pixel is
 * one page unit; the height follows the pixels' aspect ratio.
 */
export function placeImportItem(
  source: ImportItemSource,
  top: number,
  logicalWidth: number,
  pageHeight: number,
): ImportPlacement {
  const L = numberOr(logicalWidth, 0);
  // Measured sizes are at least one pixel; the guard keeps a bad one from dividing by zero.
  const pixelWidth = Math.max(1, numberOr(source.sourcePixelWidth, 0));
  const pixelHeight = Math.max(1, numberOr(source.sourcePixelHeight, 0));
  const width = Math.min(IMPORT_MAX_WIDTH_FRACTION * L, Math.max(IMPORT_MIN_WIDTH_FRACTION * L, pixelWidth));
  const height = (width * pixelHeight) / pixelWidth;
  const y = numberOr(top, 0);
  const item: ImportItem = {
    assetId: source.assetId,
    name: source.name,
    type: source.type,
    groupId: source.groupId,
    groupIndex: source.groupIndex,
    sourcePixelWidth: source.sourcePixelWidth,
    sourcePixelHeight: source.sourcePixelHeight,
    x: (L - width) / 2,
    y,
    width,
    height,
  };
  return {
    item,
    nextY: y + height + IMPORT_ITEM_GAP,
    pageHeight: Math.max(numberOr(pageHeight, 0), y + height + IMPORT_PAGE_RESERVE),
  };
}
