// How an imported item's stored raster is cut into tiles, and which tiles the
// board needs for a rectangle of the page. Pure geometry: no decoding here.
import type { ImportItem } from '../model/records';
import { isNumber, numberOr } from '../model/values';

/** Tile edge in source pixels: small enough to decode quickly, large enough to keep the count low. */
export const IMPORT_TILE_SIZE = 1024;

/** A rectangle of the page in page units. */
export interface ImportBounds {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The geometry fields of an item; stored records may lack any of them. */
export type ImportItemGeometry = Readonly<
  Partial<Pick<ImportItem, 'assetId' | 'sourcePixelWidth' | 'sourcePixelHeight' | 'x' | 'y' | 'width' | 'height'>>
>;

/** One tile of one item, computed on demand and never stored. */
export interface ImportTileSpec {
  /** Asset id, column and row joined by ":". */
  key: string;
  assetId: string;
  column: number;
  row: number;
  /** Source rectangle in pixels of the stored raster. */
  sx: number;
  sy: number;
  sw: number;
  sh: number;
  /** Page rectangle in page units. */
  x: number;
  y: number;
  width: number;
  height: number;
}

export const getImportTileKey = (assetId: string, column: number, row: number): string => `${assetId}:${column}:${row}`;

/** A margin that is not a non-negative number widens nothing. */
const marginOf = (margin: unknown): number => Math.max(0, numberOr(margin, 0));

/** Missing or non-numeric geometry reads as 0, and a negative size as empty. */
function itemRect(item: ImportItemGeometry): ImportBounds {
  return {
    x: numberOr(item.x, 0),
    y: numberOr(item.y, 0),
    width: Math.max(0, numberOr(item.width, 0)),
    height: Math.max(0, numberOr(item.height, 0)),
  };
}

/**
 * Whether the item's rectangle meets the bounds widened by `margin` on every
 * side. Touching counts as meeting, so an item ending exactly at the edge of
 * the visible area is still drawn; without an item or bounds there is nothing
 * to rule out.
 */
export function itemIntersectsBounds(
  item: ImportItemGeometry | null | undefined,
  bounds: ImportBounds | null | undefined,
  margin: number = 0,
): boolean {
  if (!item || !bounds) return true;
  const m = marginOf(margin);
  const r = itemRect(item);
  return (
    r.x <= bounds.x + bounds.width + m &&
    r.x + r.width >= bounds.x - m &&
    r.y <= bounds.y + bounds.height + m &&
    r.y + r.height >= bounds.y - m
  );
}

/**
 * The tiles of `item` that meet `bounds` widened by `margin`, row by row; all
 * of its tiles when no bounds are given. Unlike `itemIntersectsBounds`, an
 * area that only touches the item holds no pixels of it and yields no tiles.
 */
export function getImportTileSpecs(
  item: ImportItemGeometry,
  bounds?: ImportBounds | null,
  margin: number = 0,
  tileEdge: number = IMPORT_TILE_SIZE,
): ImportTileSpec[] {
  const T = isNumber(tileEdge) && tileEdge > 0 ? tileEdge : IMPORT_TILE_SIZE;
  const W = Math.max(1, numberOr(item.sourcePixelWidth, 0));
  const H = Math.max(1, numberOr(item.sourcePixelHeight, 0));
  const columns = Math.max(1, Math.ceil(W / T));
  const rows = Math.max(1, Math.ceil(H / T));
  const rect = itemRect(item);
  const m = marginOf(margin);
  const area = bounds
    ? { x: bounds.x - m, y: bounds.y - m, width: bounds.width + 2 * m, height: bounds.height + 2 * m }
    : rect;

  const ix0 = Math.max(rect.x, area.x);
  const ix1 = Math.min(rect.x + rect.width, area.x + area.width);
  const iy0 = Math.max(rect.y, area.y);
  const iy1 = Math.min(rect.y + rect.height, area.y + area.height);
  // Also rejects NaN from bounds that are not numbers.
  if (!(ix1 > ix0 && iy1 > iy0)) return [];

  const left = Math.max(0, ((ix0 - rect.x) / rect.width) * W);
  const right = Math.min(W, ((ix1 - rect.x) / rect.width) * W);
  const top = Math.max(0, ((iy0 - rect.y) / rect.height) * H);
  const bottom = Math.min(H, ((iy1 - rect.y) / rect.height) * H);
  const firstColumn = Math.max(0, Math.floor(left / T));
  const lastColumn = Math.min(columns - 1, Math.max(firstColumn, Math.ceil(right / T) - 1));
  const firstRow = Math.max(0, Math.floor(top / T));
  const lastRow = Math.min(rows - 1, Math.max(firstRow, Math.ceil(bottom / T) - 1));

  const assetId = String(item.assetId ?? '');
  const specs: ImportTileSpec[] = [];
  for (let row = firstRow; row <= lastRow; row++) {
    for (let column = firstColumn; column <= lastColumn; column++) {
      const sx = column * T;
      const sy = row * T;
      const sw = Math.min(T, W - sx);
      const sh = Math.min(T, H - sy);
      if (!(sw > 0 && sh > 0)) continue;
      specs.push({
        key: getImportTileKey(assetId, column, row),
        assetId,
        column,
        row,
        sx,
        sy,
        sw,
        sh,
        x: rect.x + (sx / W) * rect.width,
        y: rect.y + (sy / H) * rect.height,
        width: (sw / W) * rect.width,
        height: (sh / H) * rect.height,
      });
    }
  }
  return specs;
}

/**
 * Page units around the visible rectangle whose tiles are kept and shown, so
 * that a short scroll finds its tiles already decoded.
 */
export const getImportActiveMargin = (visibleHeight: number): number =>
  Math.max(320, 0.75 * numberOr(visibleHeight, 0));

/**
 * The tiles the document layer needs for `visible`: those of every item that
 * meets the visible rectangle widened by the active margin, in item order and
 * row by row within an item.
 */
export function getNeededImportTileSpecs(items: readonly ImportItemGeometry[], visible: ImportBounds): ImportTileSpec[] {
  const margin = getImportActiveMargin(visible.height);
  return items
    .filter((item) => itemIntersectsBounds(item, visible, margin))
    .flatMap((item) => getImportTileSpecs(item, visible, margin));
}
