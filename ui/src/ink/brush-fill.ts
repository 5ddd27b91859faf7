// Fills of brush strokes: the plain ink colour, or the graphite grain of the
// pencil as an SVG pattern (on screen) or a canvas pattern (export, recording).
import {
  GRAIN_TILE_SIZE,
  GRAPHITE_BASE_ALPHA,
  GRAPHITE_GRAIN,
  getStrokePathData,
  isTexturedBrush,
  type StrokeRecord,
  type StrokeSample,
} from './engine';

const SVG_NS = 'http://www.w3.org/2000/svg';
const CANVAS_PATTERN_LIMIT = 12;

function colorOf(stroke: StrokeRecord): string {
  return typeof stroke.color === 'string' ? stroke.color : '#1d1d1f';
}

/** Fill of a stroke's path in the SVG element `svg`: its colour, or a shared grain pattern. */
export function getSvgBrushFill(svg: SVGSVGElement, stroke: StrokeRecord): string {
  const color = colorOf(stroke);
  if (!isTexturedBrush(stroke)) return color;
  let defs = svg.querySelector<SVGDefsElement>(':scope > defs[data-brush-patterns]');
  if (!defs) {
    defs = document.createElementNS(SVG_NS, 'defs');
    defs.setAttribute('data-brush-patterns', '');
    svg.insertBefore(defs, svg.firstChild);
  }
  for (const existing of Array.from(defs.children)) {
    if (existing.getAttribute('data-color') === color) return `url(#${existing.id})`;
  }
  const pattern = document.createElementNS(SVG_NS, 'pattern');
  pattern.id = `graphite-${svg.id}-${defs.children.length}`;
  pattern.setAttribute('data-color', color);
  pattern.setAttribute('patternUnits', 'userSpaceOnUse');
  pattern.setAttribute('width', String(GRAIN_TILE_SIZE));
  pattern.setAttribute('height', String(GRAIN_TILE_SIZE));
  const base = document.createElementNS(SVG_NS, 'rect');
  base.setAttribute('width', String(GRAIN_TILE_SIZE));
  base.setAttribute('height', String(GRAIN_TILE_SIZE));
  base.setAttribute('fill', color);
  base.setAttribute('fill-opacity', String(GRAPHITE_BASE_ALPHA));
  pattern.appendChild(base);
  for (const grain of GRAPHITE_GRAIN) {
    const dot = document.createElementNS(SVG_NS, 'circle');
    dot.setAttribute('cx', String(grain.x));
    dot.setAttribute('cy', String(grain.y));
    dot.setAttribute('r', String(grain.radius));
    dot.setAttribute('fill', color);
    dot.setAttribute('fill-opacity', String(grain.alpha));
    pattern.appendChild(dot);
  }
  defs.appendChild(pattern);
  return `url(#${pattern.id})`;
}

const canvasPatterns = new WeakMap<CanvasRenderingContext2D, Map<string, CanvasPattern | string>>();

/** Grain pattern for a 2D canvas, one tile per 24 × 24 units; at most 12 colours per canvas. */
export function getGraphitePattern(context: CanvasRenderingContext2D, color: string): CanvasPattern | string {
  let cache = canvasPatterns.get(context);
  if (!cache) canvasPatterns.set(context, (cache = new Map()));
  const cached = cache.get(color);
  if (cached) return cached;
  const tile = document.createElement('canvas');
  tile.width = tile.height = GRAIN_TILE_SIZE * 4;
  const tileContext = tile.getContext('2d');
  let fill: CanvasPattern | string = color;
  if (tileContext) {
    tileContext.scale(4, 4);
    tileContext.fillStyle = color;
    tileContext.globalAlpha = GRAPHITE_BASE_ALPHA;
    tileContext.fillRect(0, 0, GRAIN_TILE_SIZE, GRAIN_TILE_SIZE);
    for (const grain of GRAPHITE_GRAIN) {
      tileContext.globalAlpha = grain.alpha;
      tileContext.beginPath();
      tileContext.arc(grain.x, grain.y, grain.radius, 0, Math.PI * 2);
      tileContext.fill();
    }
    const pattern = context.createPattern(tile, 'repeat');
    if (pattern) {
      pattern.setTransform(new DOMMatrix().scale(0.25));
      fill = pattern;
    }
  }
  if (cache.size >= CANVAS_PATTERN_LIMIT) cache.delete(cache.keys().next().value as string);
  cache.set(color, fill);
  return fill;
}

/** Draws the brush previews of the brush popover from one fixed sample stroke. */
export function renderBrushPreviews(root: ParentNode = document): void {
  for (const svg of Array.from(root.querySelectorAll<SVGSVGElement>('svg[data-brush-preview]'))) {
    const brush = svg.getAttribute('data-brush-preview') ?? 'round';
    svg.id = `preview-${brush}`;
    const points: StrokeSample[] = [];
    for (let k = 0; k <= 48; k++) {
      points.push({
        x: 8 + 1.75 * k, y: 16 + 8 * Math.sin(k / 7), time: k * 8, pressure: 0.2 + 0.7 * Math.sin((Math.PI * k) / 48),
        tiltX: 24, tiltY: 10, pointerType: 'pen', velocity: 0,
      });
    }
    const stroke: StrokeRecord = { brushVersion: 1, brush, size: 6, color: brush === 'marker' ? '#777777' : '#343434', points };
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', getStrokePathData(stroke, true));
    path.setAttribute('fill', getSvgBrushFill(svg, stroke));
    if (brush === 'marker') path.setAttribute('fill-opacity', '.38');
    svg.replaceChildren(...Array.from(svg.querySelectorAll(':scope > defs')), path);
  }
}
