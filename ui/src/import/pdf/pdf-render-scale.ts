// How large a PDF page is rasterised: four pixels per point, within the
// longest edge every page raster keeps to.
import { DOCUMENT_IMPORT_SCALE, MAX_RASTER_EDGE } from '../raster-limits';

export { DOCUMENT_IMPORT_SCALE, MAX_RASTER_EDGE };

/** The scale for a page whose viewport at scale 1 is `width` × `height` points. */
export function getPdfRenderScale(width: number, height: number): number {
  return Math.min(DOCUMENT_IMPORT_SCALE, MAX_RASTER_EDGE / Math.max(width, height));
}

// Scale times size can land a hair above a whole number (6000 / 2126 × 2126
// is 6000.000000000001); rounding that hair up would add a pixel past the cap.
const ROUNDING_SLACK = 1e-6;

/** The raster size for a viewport: whole pixels, rounded up so no part of the page is cut. */
export function getPdfRasterSize(viewport: { width: number; height: number }): { width: number; height: number } {
  return {
    width: Math.ceil(viewport.width - ROUNDING_SLACK),
    height: Math.ceil(viewport.height - ROUNDING_SLACK),
  };
}
