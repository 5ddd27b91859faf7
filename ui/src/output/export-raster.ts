// The size of the picture an exported page becomes. A page is drawn at two
// pixels per page unit, sharp enough to print, unless its raster would pass
// what the web-view can allocate and encode: then the scale drops until the
// longest edge is 6000 pixels and the whole stays within 18 million pixels.
// The scale is uniform, so the painter draws in page units throughout.

/** Pixels per page unit a page is exported at when no cap applies. */
export const EXPORT_MAX_SCALE = 2;
/** Longest edge, in pixels, an exported raster may have. */
export const MAX_RASTER_EDGE = 6000;
/** Largest pixel count of an exported raster. */
export const MAX_RASTER_PIXELS = 18_000_000;

export interface ExportRaster {
  /** Pixels per page unit, the same across and down. */
  scale: number;
  width: number;
  height: number;
}

/**
 * The export scale of a page `logicalWidth` × `logicalHeight` page units:
 * at most 2, lowered to meet the edge and pixel caps. A page size that is
 * negative, infinite or not a number gives a result that is not a finite
 * positive number, which the caller reports as an invalid canvas.
 */
export function getExportScale(logicalWidth: number, logicalHeight: number): number {
  return Math.min(
    EXPORT_MAX_SCALE,
    MAX_RASTER_EDGE / Math.max(logicalWidth, logicalHeight),
    Math.sqrt(MAX_RASTER_PIXELS / (logicalWidth * logicalHeight)),
  );
}

// 6000 / P × P is 5999.999… for many heights P; cutting that down would lose
// the raster's last row at the edge cap. A real fraction is never this close
// to the next whole pixel, and allowing it never passes either cap, because
// both are whole numbers.
const ROUNDING_SLACK = 1e-9;

function wholePixels(units: number, scale: number): number {
  return Math.max(1, Math.floor(units * scale + ROUNDING_SLACK));
}

/**
 * The raster an export of the page needs, or null when the page has no size
 * or its size gives no usable scale.
 */
export function getExportRaster(logicalWidth: number, logicalHeight: number): ExportRaster | null {
  // A page without size (not laid out yet) would still get a finite scale and
  // come out as a one-pixel PNG reported as exported.
  if (!(logicalWidth > 0 && logicalHeight > 0)) return null;
  const scale = getExportScale(logicalWidth, logicalHeight);
  if (!Number.isFinite(scale) || scale <= 0) return null;
  return { scale, width: wholePixels(logicalWidth, scale), height: wholePixels(logicalHeight, scale) };
}
