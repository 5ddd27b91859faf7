// A committed stroke's box in page units, grown by its width, kept per record
// (committed strokes never change). The recording scene draws only strokes
// whose box meets the visible area: the rest could not show anyway.
import type { PageRect } from '../../board/layout';
import type { StrokeRecord } from '../../model/records';

type Extent = PageRect;

const extents = new WeakMap<object, Extent | null>();

function measure(stroke: StrokeRecord): Extent | null {
  const points = Array.isArray(stroke.points) ? stroke.points : [];
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const point of points) {
    const x = point?.x;
    const y = point?.y;
    if (typeof x !== 'number' || typeof y !== 'number' || !Number.isFinite(x) || !Number.isFinite(y)) continue;
    minX = Math.min(minX, x);
    maxX = Math.max(maxX, x);
    minY = Math.min(minY, y);
    maxY = Math.max(maxY, y);
  }
  if (minX > maxX) return null;
  // Nibs and pressure can widen a stroke beyond its size: a generous margin costs nothing.
  const size = Number(stroke.size);
  const margin = 4 + 3 * (Number.isFinite(size) && size > 0 ? size : 24);
  return { x: minX - margin, y: minY - margin, width: maxX - minX + 2 * margin, height: maxY - minY + 2 * margin };
}

/** Whether the stroke's ink can reach into `rect`; a stroke that cannot be measured counts as meeting it. */
export function strokeMeetsRect(stroke: StrokeRecord, rect: Extent): boolean {
  let extent = extents.get(stroke);
  if (extent === undefined) {
    extent = measure(stroke);
    extents.set(stroke, extent);
  }
  if (!extent) return true;
  return (
    extent.x < rect.x + rect.width && extent.x + extent.width > rect.x && extent.y < rect.y + rect.height && extent.y + extent.height > rect.y
  );
}
