// How finely a laid-out page is photographed. Four device pixels per CSS
// pixel keeps Word text sharp when the page is zoomed on the board, but a
// large or unusual page size must not make a raster the web-view cannot
// allocate or encode, so both its longest edge and its pixel count are capped.

import { DOCUMENT_IMPORT_SCALE, MAX_RASTER_EDGE } from '../raster-limits';

export { DOCUMENT_IMPORT_SCALE, MAX_RASTER_EDGE };
/** Largest pixel count of a Word page raster. */
export const MAX_RASTER_PIXELS = 18_000_000;

/**
 * The scale for a page of `width` × `height` CSS pixels (each taken as at
 * least 1): the highest scale, lowered until the raster meets both caps.
 */
export function getPageRasterScale(width: number, height: number, highest = DOCUMENT_IMPORT_SCALE): number {
  const w = Math.max(1, width);
  const h = Math.max(1, height);
  return Math.min(highest, MAX_RASTER_EDGE / Math.max(w, h), Math.sqrt(MAX_RASTER_PIXELS / (w * h)));
}
