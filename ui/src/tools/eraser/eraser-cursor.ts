// The eraser's cursor: a circle as wide as what the eraser reaches at the
// current size and zoom, so the user sees which strokes a press will take.

/** The eraser's reach around each sample, as a share of its size. */
export const ERASER_REACH = 0.7;

/** Browsers ignore cursor images above 128 pixels; a larger reach shows at this size. */
const LARGEST_CURSOR_PX = 120;
const SMALLEST_CURSOR_PX = 8;

/** The circle's diameter in screen pixels for an eraser `size` (page units) at `scale` pixels per unit. */
export function eraserCursorDiameter(size: number, scale: number): number {
  const diameter = 2 * ERASER_REACH * size * (Number.isFinite(scale) && scale > 0 ? scale : 1);
  return Math.round(Math.min(LARGEST_CURSOR_PX, Math.max(SMALLEST_CURSOR_PX, diameter)));
}

/** A CSS cursor: the circle drawn dark over a light rim, readable on white paper and on the chalkboard. */
export function eraserCursor(size: number, scale: number): string {
  const d = eraserCursorDiameter(size, scale);
  const box = d + 4;
  const c = box / 2;
  const r = d / 2;
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${box}" height="${box}" viewBox="0 0 ${box} ${box}">` +
    `<circle cx="${c}" cy="${c}" r="${r}" fill="rgba(255,255,255,0.25)" stroke="#fff" stroke-width="3"/>` +
    `<circle cx="${c}" cy="${c}" r="${r}" fill="none" stroke="#1f2329" stroke-width="1.2"/></svg>`;
  return `url("data:image/svg+xml,${encodeURIComponent(svg)}") ${Math.round(c)} ${Math.round(c)}, cell`;
}
