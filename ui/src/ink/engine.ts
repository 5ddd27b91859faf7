// The ink engine as the page sees it: plain stroke records and samples in,
// stroke samples, path text and eraser hits out. How records cross into
// engine.wasm is wasm-layout.ts's business, loading it wasm-module.ts's.
//
// Call `initInkEngine()` once before anything else here.

import type { RawSample, StrokeSample, InkStroke } from '../model/records';
import { readGraphiteGrain, type GraphiteGrain } from './engine-tables';
import { STABILIZER_DEFAULTS, type StabilizerSettings } from './ink-tables';
import {
  BOUNDS_DOUBLES,
  ENGINE_CODE,
  ENGINE_NAMES,
  GESTURE_ERROR,
  GESTURE_STEP,
  SAMPLE_DOUBLES,
  STROKE_KIND,
  list,
  num,
  pointListDoubles,
  pointerName,
  readAsNumber,
  readBounds,
  readSample,
  writeBounds,
  writePointList,
  writeSample,
  writeStroke,
  type Bounds,
  type PlanePoint,
} from './wasm-layout';
import {
  inputDoubles,
  loadEngine,
  own,
  release,
  resultDoubles,
  resultText,
  wasm,
  type EngineSource,
  type Handle,
} from './wasm-module';

export {
  BRUSHES,
  DEFAULT_INK_MODE,
  GRAIN_TILE_SIZE,
  GRAPHITE_BASE_ALPHA,
  PERFECT_FREEHAND_RENDER_ENGINE,
  getInkMode,
  isBrushKey,
  type BrushKey,
  type InkMode,
  type InkModeName,
} from './ink-tables';
export type { RawSample, StrokeSample, InkStroke, Bounds, EngineSource, GraphiteGrain };
/** The fields of a stroke the engine reads. */
export type StrokeRecord = InkStroke;

/** The 180 grains of the pencil texture tile (filled by initInkEngine). */
export const GRAPHITE_GRAIN: GraphiteGrain[] = [];

/** Loads engine.wasm (by default from the page's base address) once. */
export async function initInkEngine(source?: EngineSource): Promise<void> {
  await loadEngine(source);
  if (GRAPHITE_GRAIN.length === 0) GRAPHITE_GRAIN.push(...readGraphiteGrain());
}

function monotonicNow(): number {
  return typeof performance !== 'undefined' ? performance.now() : Date.now();
}

function definedOnly<T extends object>(options: T): Partial<T> {
  const out: Partial<T> = {};
  for (const [key, value] of Object.entries(options)) if (value !== undefined) (out as Record<string, unknown>)[key] = value;
  return out;
}

// ---- gestures -------------------------------------------------------------------

export interface InkGestureOptions {
  metadata?: Record<string, unknown>;
  pressureEnabled?: boolean;
  stabilizerEnabled?: boolean;
  stabilizerOptions?: Partial<StabilizerSettings>;
  visualScale?: number;
  interpolationDistance?: number;
}

function gestureError(code: number): Error {
  switch (code) {
    case GESTURE_ERROR.alreadyBegun: return new Error('InkGesture has already begun');
    case GESTURE_ERROR.notActive: return new Error('InkGesture is not active');
    default: return new Error(`InkGesture: the engine refused the step (code ${code})`);
  }
}

/**
 * Builds one stroke record from the raw samples of one pen gesture:
 * `begin` once, `add` for every move, `finish` at most once. A call out of
 * that order throws and changes nothing.
 */
export class InkGesture {
  readonly stroke: StrokeRecord & { points: StrokeSample[]; rawPoints: RawSample[] };
  readonly pressureEnabled: boolean;
  readonly interpolationDistance: number;
  started = false;
  finished = false;
  private handle: Handle;
  private produced = 0;

  constructor(options: InkGestureOptions = {}) {
    this.stroke = { ...(options.metadata ?? {}), points: [], rawPoints: [] };
    this.pressureEnabled = options.pressureEnabled !== false;
    this.interpolationDistance = options.interpolationDistance ?? 3.4;
    const filter = { ...STABILIZER_DEFAULTS, ...definedOnly(options.stabilizerOptions ?? {}) };
    this.handle = wasm().qx_gesture_new(this.pressureEnabled ? 1 : 0, options.stabilizerEnabled === false ? 0 : 1,
      num(options.visualScale ?? 1), num(this.interpolationDistance), num(filter.baseFrequency),
      num(filter.speedFrequency), num(filter.jitterDistance), num(filter.maxLag));
    own(this, 'qx_gesture_free', this.handle);
  }

  begin(raw: RawSample): InkGesture['stroke'] {
    this.step(GESTURE_STEP.begin, raw);
    this.started = true;
    return this.stroke;
  }

  add(raw: RawSample): InkGesture['stroke'] {
    this.step(GESTURE_STEP.add, raw);
    return this.stroke;
  }

  addMany(raws: RawSample[]): InkGesture['stroke'] {
    for (const raw of raws) this.add(raw);
    return this.stroke;
  }

  finish(raw: RawSample): InkGesture['stroke'] {
    this.step(GESTURE_STEP.finish, raw);
    this.finished = true;
    // Nothing more can happen to this gesture: give its engine state back now.
    release(this, 'qx_gesture_free', this.handle);
    this.handle = 0;
    return this.stroke;
  }

  private step(step: number, raw: RawSample): void {
    // Once its engine state is given back, the gesture answers what the
    // engine answers for a finished gesture.
    let length: number;
    if (this.handle === 0) {
      length = step === GESTURE_STEP.begin ? GESTURE_ERROR.alreadyBegun : GESTURE_ERROR.notActive;
    } else {
      writeSample(inputDoubles(SAMPLE_DOUBLES), 0, raw);
      length = wasm().qx_gesture_step(this.handle, step, monotonicNow(), this.produced);
    }
    if (length < 0) throw gestureError(length);
    const out = resultDoubles(length);
    this.stroke.rawPoints.push({ ...raw });
    const pointerType = pointerName(raw.pointerType);
    for (let at = 0; at < out.length; at += SAMPLE_DOUBLES) this.stroke.points.push(readSample(out, at, pointerType));
    this.produced += out.length / SAMPLE_DOUBLES;
  }
}

// ---- whole strokes ------------------------------------------------------------------

export type StrokeEngineName = (typeof ENGINE_NAMES)[number];

function strokeKind(stroke: StrokeRecord): number {
  writeStroke(stroke);
  return wasm().qx_stroke_kind();
}

/** Which geometry draws this stroke; the record alone decides. */
export function getStrokeEngine(stroke: StrokeRecord): StrokeEngineName {
  return ENGINE_NAMES[strokeKind(stroke) & STROKE_KIND.engineMask];
}

export function hasBrushNib(stroke: StrokeRecord): boolean {
  return (strokeKind(stroke) & STROKE_KIND.nib) !== 0;
}

export function isTexturedBrush(stroke: StrokeRecord): boolean {
  return (strokeKind(stroke) & STROKE_KIND.textured) !== 0;
}

/** The release of a gesture at a sample already taken: the pen lifts where it was. */
export function releaseAt(sample: RawSample): RawSample {
  return { ...sample, phase: 'up' };
}

/**
 * SVG path data of a stroke in its own engine; "" when there is nothing to
 * draw. `after`: raw samples drawn after the stroke's own and never stored
 * (the stroke in progress drawn up to the pen); only the geometry drawn from
 * raw samples takes them.
 */
export function getStrokePathData(stroke: StrokeRecord, complete = true, after: readonly RawSample[] = []): string {
  const points = list<StrokeSample>(stroke.points);
  if (points.length === 0) return '';
  const engine = strokeKind(stroke) & STROKE_KIND.engineMask;
  if (engine === ENGINE_CODE.nib) return nibPathData(stroke, points, complete);
  if (engine === ENGINE_CODE.perfectFreehand) {
    // The freehand path is drawn from the raw samples whenever the stroke
    // has any; of `points` it then only needs to know that there are some.
    // Sending the first point alone halves what a long stroke costs to cross.
    const own = list<RawSample>(stroke.rawPoints);
    const raw = after.length > 0 && own.length > 0 ? [...own, ...after] : own;
    writeStroke(stroke, raw.length > 0 ? { points, pointCount: 1, raw } : { points, raw });
  } else {
    writeStroke(stroke, { points });
  }
  return resultText(wasm().qx_stroke_path(complete ? 1 : 0));
}

interface NibCacheEntry {
  points: StrokeSample[];
  key: string;
  count: number;
  last: StrokeSample | undefined;
  path: string;
  handle: Handle;
}

const nibCache = new WeakMap<object, NibCacheEntry>();

/**
 * Nib path of a stroke. The stroke in progress grows by the new samples
 * only; the cache starts over when the point list is replaced, the brush,
 * brush version or size changes, or the list lost points.
 */
function nibPathData(stroke: StrokeRecord, points: StrokeSample[], complete: boolean): string {
  // A finished fountain stroke gains its pointed tail, which is no stored
  // sample: the engine draws that stroke whole.
  if (complete && stroke.brush === 'fountain' && readAsNumber(stroke.brushVersion) >= 2 && points.length >= 2) {
    writeStroke(stroke, { points });
    return resultText(wasm().qx_stroke_path(1));
  }
  const key = `${String(stroke.brush)}:${String(stroke.brushVersion)}:${String(stroke.size)}`;
  let entry = nibCache.get(stroke);
  if (!entry || entry.points !== points || entry.key !== key || points.length < entry.count ||
      (entry.count > 0 && points[entry.count - 1] !== entry.last)) {
    if (entry) release(entry, 'qx_nib_free', entry.handle);
    entry = { points, key, count: 0, last: undefined, path: '', handle: wasm().qx_nib_new() };
    own(entry, 'qx_nib_free', entry.handle);
    nibCache.set(stroke, entry);
  }
  if (entry.count === points.length) return entry.path;
  writeStroke(stroke, { points: points.slice(entry.count) });
  entry.path += resultText(wasm().qx_nib_append(entry.handle));
  entry.count = points.length;
  entry.last = points[points.length - 1];
  return entry.path;
}

// ---- eraser hit tests -------------------------------------------------------------------

const EMPTY_BOUNDS: Bounds = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
const centerlineCache = new WeakMap<object, { points: unknown; length: number; bounds: Bounds; nib: boolean }>();

/**
 * Bounds of a stroke's finite points (as the engine reads them), cached per
 * record and point list. Worked out here rather than in the engine: the first
 * sweep over a board of thousands of strokes would otherwise copy every
 * stroke's samples into the engine just to turn most of them away.
 */
function centerline(stroke: StrokeRecord, points: StrokeSample[]): { bounds: Bounds; nib: boolean } {
  const cached = centerlineCache.get(stroke);
  if (cached && cached.points === stroke.points && cached.length === points.length) return cached;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const point of points) {
    const x = num(point?.x);
    const y = num(point?.y);
    if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
    if (x < minX) minX = x;
    if (y < minY) minY = y;
    if (x > maxX) maxX = x;
    if (y > maxY) maxY = y;
  }
  const bounds = minX <= maxX ? { minX, minY, maxX, maxY } : EMPTY_BOUNDS;
  const entry = { points: stroke.points, length: points.length, bounds, nib: hasBrushNib(stroke) };
  centerlineCache.set(stroke, entry);
  return entry;
}

export function getEraserPathBounds(samples: PlanePoint[]): Bounds {
  writePointList(inputDoubles(pointListDoubles(samples.length)), 0, samples);
  return readBounds(resultDoubles(wasm().qx_eraser_path_bounds()));
}

function strokeSize(stroke: StrokeRecord): number {
  const size = num(stroke.size);
  return size && Number.isFinite(size) ? size : 2;
}

/** Whether an eraser of `radius` moved along `samples` touches the stroke. */
export function strokeIntersectsEraserPath(
  stroke: StrokeRecord, samples: PlanePoint[], radius: number, bounds?: Bounds,
): boolean {
  const points = list<StrokeSample>(stroke.points);
  if (samples.length === 0 || points.length === 0) return false;
  const path = bounds ?? getEraserPathBounds(samples);
  const line = centerline(stroke, points);
  // Most strokes of a page lie far from the eraser: turn them away here,
  // before crossing into the engine (which applies the same margin).
  const margin = radius + Math.max(4, strokeSize(stroke) * (line.nib ? 3 : 1));
  const c = line.bounds;
  if (path.maxX < c.minX - margin || path.minX > c.maxX + margin ||
      path.maxY < c.minY - margin || path.minY > c.maxY + margin) return false;
  const [view, at] = writeStroke(stroke, { points, extra: 2 * BOUNDS_DOUBLES + pointListDoubles(samples.length) });
  writeBounds(view, at, c);
  writeBounds(view, at + BOUNDS_DOUBLES, path);
  writePointList(view, at + 2 * BOUNDS_DOUBLES, samples);
  return wasm().qx_intersects_path(radius) !== 0;
}
