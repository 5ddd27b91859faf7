// Ink on screen and on canvases. On screen every committed stroke is one
// filled SVG path in the vector layer, and the stroke in progress is one more;
// canvases (export, recording) fill the same geometry.
import {
  getStrokeEngine, getStrokePathData, hasBrushNib, isTexturedBrush, type RawSample, type StrokeRecord,
} from './engine';
import { getGraphitePattern, getSvgBrushFill } from './brush-fill';

const SVG_NS = 'http://www.w3.org/2000/svg';

export interface StrokeLook {
  d: string;
  fillOpacity: string;
  blend: string;
}

// Committed strokes never change, so their path text and look are computed
// once per record and reused by every rebuild of the committed layer.
const committedLooks = new WeakMap<object, StrokeLook>();

function styleOf(stroke: StrokeRecord): Omit<StrokeLook, 'd'> {
  return {
    fillOpacity: hasBrushNib(stroke) ? '1' : stroke.style === 'marker' ? '.32' : stroke.style === 'pencil' ? '.68' : '1',
    blend: stroke.style === 'marker' ? 'multiply' : 'normal',
  };
}

function lookOf(stroke: StrokeRecord, complete: boolean, after: readonly RawSample[] = []): StrokeLook {
  // Samples drawn after the record's own are not part of it: no caching then.
  const cacheable = complete && after.length === 0;
  if (cacheable) {
    const cached = committedLooks.get(stroke);
    if (cached) return cached;
  }
  const look: StrokeLook = { d: getStrokePathData(stroke, complete, after), ...styleOf(stroke) };
  if (cacheable) committedLooks.set(stroke, look);
  return look;
}

/** Whether a committed stroke's path text is known already (computing it is the costly part). */
export function hasStrokeGeometry(stroke: StrokeRecord): boolean {
  return committedLooks.has(stroke);
}

/**
 * Sets a path element's geometry, fill, opacity and blending for a stroke;
 * `after` as for getStrokePathData (a stroke in progress only).
 */
export function applyStrokePath(
  path: SVGPathElement, stroke: StrokeRecord, complete = true, after: readonly RawSample[] = [],
): void {
  const look = lookOf(stroke, complete, after);
  const svg = path.ownerSVGElement;
  path.setAttribute('d', look.d);
  path.setAttribute('fill', svg ? getSvgBrushFill(svg, stroke) : String(stroke.color ?? '#1d1d1f'));
  path.setAttribute('fill-opacity', look.fillOpacity);
  path.style.mixBlendMode = look.blend;
}

/**
 * A committed stroke's path element. Without `geometry` it has its fill but
 * no outline yet: `setStrokeGeometry` adds that later.
 */
export function createStrokePath(stroke: StrokeRecord, svg: SVGSVGElement, geometry = true): SVGPathElement {
  const path = document.createElementNS(SVG_NS, 'path');
  if (typeof stroke.id === 'string') path.dataset.strokeId = stroke.id;
  const style = styleOf(stroke);
  if (geometry) setStrokeGeometry(path, stroke);
  path.setAttribute('fill', getSvgBrushFill(svg, stroke));
  path.setAttribute('fill-opacity', style.fillOpacity);
  if (style.blend !== 'normal') path.style.mixBlendMode = style.blend;
  return path;
}

/** Gives a committed stroke's element its outline. */
export function setStrokeGeometry(path: SVGPathElement, stroke: StrokeRecord): void {
  path.setAttribute('d', lookOf(stroke, true).d);
}

type CachedPath = { d: string; path: Path2D };
const canvasPaths = new WeakMap<object, CachedPath>();

function canvasPath(stroke: StrokeRecord, d: string): Path2D {
  const cached = canvasPaths.get(stroke);
  if (cached && cached.d === d) return cached.path;
  const path = new Path2D(d);
  canvasPaths.set(stroke, { d, path });
  return path;
}

/** Paints a stroke onto a 2D canvas whose drawing space is in page units. */
export function drawStroke(context: CanvasRenderingContext2D, stroke: StrokeRecord, complete = true): void {
  if (!Array.isArray(stroke.points) || stroke.points.length === 0) return;
  const engine = getStrokeEngine(stroke);
  const d = complete ? lookOf(stroke, true).d : getStrokePathData(stroke, false);
  if (!d) return;
  const color = typeof stroke.color === 'string' ? stroke.color : '#1d1d1f';
  context.save();
  if (engine === 'native') {
    context.globalAlpha = stroke.style === 'marker' ? 0.32 : stroke.style === 'pencil' ? 0.68 : 1;
    context.globalCompositeOperation = stroke.style === 'marker' ? 'multiply' : 'source-over';
    context.fillStyle = color;
    context.fill(new Path2D(d), 'nonzero');
  } else {
    context.globalAlpha = 1;
    context.globalCompositeOperation = 'source-over';
    context.fillStyle = engine === 'nib' && isTexturedBrush(stroke) ? getGraphitePattern(context, color) : color;
    context.fill(canvasPath(stroke, d));
  }
  context.restore();
}
