// The ink engine as the page sees it: plain stroke records and samples in,
// path text, outlines, nibs, hit results and stroke samples out. This is the
// only code that knows how engine.wasm lays numbers out in its memory.
//
// Call `initInkEngine()` once before anything else here.

import {
  GRAIN_TILE_SIZE,
  GRAPHITE_BASE_ALPHA,
  INK_MODES,
  STABILIZER_DEFAULTS,
  type InkModeName,
  type StabilizerSettings,
} from './ink-tables';

export * from './ink-tables';
import type { RawSample, StrokeSample, InkStroke } from '../model/records';
export type { RawSample, StrokeSample, InkStroke };
/** The fields of a stroke the engine reads. */
export type StrokeRecord = InkStroke;

export type OutlinePoint = [number, number];
export interface Nib { rx: number; ry: number; angle: number }
export interface Bounds { minX: number; minY: number; maxX: number; maxY: number }
export interface GraphiteGrain { x: number; y: number; radius: number; alpha: number }

interface EngineExports {
  memory: WebAssembly.Memory;
  _initialize(): void;
  [name: string]: unknown;
}
type Fn = (...args: number[]) => number;

const SAMPLE_DOUBLES = 10;
const HEADER_DOUBLES = 12;

let exports: EngineExports | null = null;
let fns: Record<string, Fn> = {};
const decoder = new TextDecoder();

/** The 180 grains of the pencil texture tile (filled by initInkEngine). */
export const GRAPHITE_GRAIN: GraphiteGrain[] = [];
export { GRAIN_TILE_SIZE, GRAPHITE_BASE_ALPHA };

export type EngineSource = BufferSource | Response | URL | string;

/** Loads engine.wasm (by default from the page's base address) once. */
export async function initInkEngine(source?: EngineSource): Promise<void> {
  if (exports) return;
  const bytes = await readSource(source ?? defaultEngineUrl());
  const module = await WebAssembly.compile(bytes);
  const instance = await WebAssembly.instantiate(module, wasiStubs(module));
  const engine = instance.exports as unknown as EngineExports;
  engine._initialize();
  exports = engine;
  fns = engine as unknown as Record<string, Fn>;
  const grain = doubles(call('qx_graphite_grain'));
  GRAPHITE_GRAIN.length = 0;
  for (let i = 0; i + 3 < grain.length; i += 4) {
    GRAPHITE_GRAIN.push({ x: grain[i], y: grain[i + 1], radius: grain[i + 2], alpha: grain[i + 3] });
  }
}

/** The engine's own brush and ink-mode tables (to check them against ink-tables.ts). */
export function readEngineTables(): {
  brushes: { key: string; label: string; description: string; profile: number[] }[];
  modes: { name: string; label: string; stabilizerEnabled: boolean; values: number[] }[];
} {
  return JSON.parse(text(call('qx_tables_json')));
}

export function isInkEngineReady(): boolean {
  return exports !== null;
}

function defaultEngineUrl(): string {
  const base = (import.meta as { env?: { BASE_URL?: string } }).env?.BASE_URL ?? '/';
  return `${base}engine.wasm`;
}

async function readSource(source: EngineSource): Promise<BufferSource> {
  if (typeof source === 'string' || source instanceof URL) source = await fetch(source);
  if (source instanceof Response) {
    if (!source.ok) throw new Error(`engine.wasm could not be loaded (HTTP ${source.status})`);
    return source.arrayBuffer();
  }
  return source as BufferSource;
}

// The module may import a few WASI functions; none of them is ever needed
// for geometry, so they all answer "not supported".
function wasiStubs(module: WebAssembly.Module): WebAssembly.Imports {
  const imports: Record<string, Record<string, () => number>> = {};
  for (const item of WebAssembly.Module.imports(module)) {
    if (item.kind !== 'function') continue;
    (imports[item.module] ??= {})[item.name] = () => 52;
  }
  return imports;
}

function call(name: string, ...args: number[]): number {
  if (!exports) throw new Error('The ink engine is not loaded yet (call initInkEngine first)');
  return fns[name](...args);
}

// ---- numbers in and out ------------------------------------------------------

function num(value: unknown): number {
  return typeof value === 'number' ? value : NaN;
}

/** `Number(value)`, but never throwing on symbols or odd objects. */
function readAsNumber(value: unknown): number {
  try {
    return typeof value === 'symbol' ? NaN : Number(value);
  } catch {
    return NaN;
  }
}

const POINTER_NAMES = ['mouse', 'pen', 'touch'];
const STYLE_CODES: Record<string, number> = { pen: 1, marker: 2, pencil: 3 };
const BRUSH_CODES: Record<string, number> = { round: 1, fountain: 2, pencil: 3, marker: 4 };
const MODE_CODES: Record<string, number> = { raw: 1, board: 2, smooth: 3 };

function code(table: Record<string, number>, value: unknown, missing: number, other: number): number {
  if (value === undefined || value === null || value === '') return missing;
  return typeof value === 'string' && Object.prototype.hasOwnProperty.call(table, value) ? table[value] : other;
}

// Every sample crosses into the engine with these two codes, so they are
// plain switches rather than table lookups: pointer types mouse 0, pen 1,
// touch 2, missing 0, anything else 3; phases down 1, move 2, up 3,
// cancel 4, anything else 0.
function pointerCode(value: unknown): number {
  switch (value) {
    case 'mouse':
    case undefined:
    case null:
    case '':
      return 0;
    case 'pen': return 1;
    case 'touch': return 2;
    default: return 3;
  }
}

function phaseCode(value: unknown): number {
  switch (value) {
    case 'down': return 1;
    case 'move': return 2;
    case 'up': return 3;
    case 'cancel': return 4;
    default: return 0;
  }
}

function pointerName(raw: unknown): string {
  return typeof raw === 'string' && raw !== '' ? raw : 'mouse';
}

function writeSample(target: Float64Array, at: number, s: Partial<StrokeSample> | RawSample | undefined): void {
  if (!s || typeof s !== 'object') {
    target.fill(NaN, at, at + SAMPLE_DOUBLES);
    return;
  }
  target[at] = num(s.x);
  target[at + 1] = num(s.y);
  target[at + 2] = num(s.time);
  target[at + 3] = num(s.pressure);
  target[at + 4] = num(s.tiltX);
  target[at + 5] = num(s.tiltY);
  target[at + 6] = num((s as StrokeSample).velocity);
  target[at + 7] = pointerCode(s.pointerType);
  target[at + 8] = phaseCode((s as RawSample).phase);
  target[at + 9] = num((s as StrokeSample).nibScale);
}

function writeHeader(target: Float64Array, stroke: StrokeRecord, nPoints: number, nRaw: number): void {
  target[0] = nPoints;
  target[1] = nRaw;
  target[2] = num(stroke.size);
  target[3] = code(STYLE_CODES, stroke.style, 0, 4);
  target[4] = code(BRUSH_CODES, stroke.brush, 0, 5);
  target[5] = readAsNumber(stroke.brushVersion);
  target[6] = stroke.stabilizer === false ? 1 : 0;
  target[7] = stroke.renderEngine === 'perfect-freehand-v1' ? 1 : 0;
  target[8] = num(stroke.engineVersion);
  target[9] = num(stroke.stabilizationVersion);
  target[10] = code(MODE_CODES, stroke.inkMode, 0, 0);
  target[11] = stroke.pressureEnabled === false ? 0 : 1;
}

function list<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

// Samples already encoded for the stroke drawn last: the stroke in progress
// is encoded once per sample, not once per frame. Samples of a stroke never
// change once added; its points and raw samples only grow.
let encoded: { points: unknown[]; raw: unknown[]; pointCount: number; rawCount: number; data: Float64Array } | null =
  null;

/** Encodes the first `pointCount` points, then all raw samples. */
function encodeSamples(points: unknown[], pointCount: number, raw: unknown[]): Float64Array {
  const previous = encoded && encoded.points === points && encoded.raw === raw &&
    encoded.pointCount <= pointCount && encoded.rawCount <= raw.length ? encoded : null;
  const needed = (pointCount + raw.length) * SAMPLE_DOUBLES;
  let data: Float64Array;
  let fromPoint = 0;
  let fromRaw = 0;
  if (previous) {
    fromPoint = previous.pointCount;
    fromRaw = previous.rawCount;
    data = previous.data;
    if (data.length < needed) {
      data = new Float64Array(needed * 2);
      data.set(previous.data.subarray(0, (fromPoint + fromRaw) * SAMPLE_DOUBLES));
    }
    // The raw samples sit behind the points: new points push them back.
    if (fromPoint < pointCount && fromRaw > 0) {
      data.copyWithin(pointCount * SAMPLE_DOUBLES, fromPoint * SAMPLE_DOUBLES, (fromPoint + fromRaw) * SAMPLE_DOUBLES);
    }
  } else {
    data = new Float64Array(Math.max(needed, 64));
  }
  for (let i = fromPoint; i < pointCount; i++) writeSample(data, i * SAMPLE_DOUBLES, points[i] as StrokeSample);
  for (let i = fromRaw; i < raw.length; i++) writeSample(data, (pointCount + i) * SAMPLE_DOUBLES, raw[i] as RawSample);
  encoded = { points, raw, pointCount, rawCount: raw.length, data };
  return data.subarray(0, needed);
}

/** Allocates the input buffer for `count` doubles and returns a view on it. */
function input(count: number): Float64Array {
  const ptr = call('qx_input', count);
  return new Float64Array(exports!.memory.buffer, ptr, count);
}

interface StrokeInput {
  points?: unknown[];
  /** How many of `points` to send (all when missing). */
  pointCount?: number;
  raw?: unknown[];
  extra?: number;
}

/**
 * Writes a stroke (header, points, raw samples) and leaves `extra` doubles
 * after it; returns the view and the offset of the extra space.
 */
function putStroke(stroke: StrokeRecord, parts: StrokeInput = {}): [Float64Array, number] {
  const points = parts.points ?? [];
  const pointCount = Math.min(parts.pointCount ?? points.length, points.length);
  const raw = parts.raw ?? [];
  const samples = pointCount + raw.length > 0 ? encodeSamples(points, pointCount, raw) : new Float64Array(0);
  const end = HEADER_DOUBLES + samples.length;
  const view = input(end + (parts.extra ?? 0));
  writeHeader(view, stroke, pointCount, raw.length);
  view.set(samples, HEADER_DOUBLES);
  return [view, end];
}

function text(length: number): string {
  const ptr = call('qx_text_ptr');
  return decoder.decode(new Uint8Array(exports!.memory.buffer, ptr, length));
}

function doubles(count: number): Float64Array {
  const ptr = call('qx_doubles_ptr');
  return new Float64Array(exports!.memory.buffer, ptr, count).slice();
}

function readSample(values: Float64Array, at: number, base: object, pointerType: string): StrokeSample {
  return {
    ...base,
    x: values[at],
    y: values[at + 1],
    time: values[at + 2],
    pressure: values[at + 3],
    tiltX: values[at + 4],
    tiltY: values[at + 5],
    pointerType,
    velocity: values[at + 6],
  } as StrokeSample;
}

function pairs(values: Float64Array): OutlinePoint[] {
  const out: OutlinePoint[] = [];
  for (let i = 0; i + 1 < values.length; i += 2) out.push([values[i], values[i + 1]]);
  return out;
}

function boundsOf(values: Float64Array): Bounds {
  return { minX: values[0], minY: values[1], maxX: values[2], maxY: values[3] };
}

function monotonicNow(): number {
  return typeof performance !== 'undefined' ? performance.now() : Date.now();
}

// Handles of engine objects die with their owners.
const handles = typeof FinalizationRegistry !== 'undefined'
  ? new FinalizationRegistry<[string, number]>(([free, handle]) => call(free, handle))
  : null;

// ---- sampling -------------------------------------------------------------------

export interface NormalizeOptions { pressure?: boolean; release?: boolean }

export function normalizeSample(raw: RawSample, previous?: StrokeSample | null, options: NormalizeOptions = {}): StrokeSample {
  const view = input(2 * SAMPLE_DOUBLES + 1);
  writeSample(view, 0, raw);
  view[SAMPLE_DOUBLES] = previous ? 1 : 0;
  writeSample(view, SAMPLE_DOUBLES + 1, previous ?? undefined);
  const out = doubles(call('qx_normalize_sample', options.pressure === false ? 0 : 1, options.release ? 1 : 0, monotonicNow()));
  return readSample(out, 0, {}, pointerName(raw.pointerType));
}

/** Samples to append after `points` so that no step is longer than `largestStep`. */
export function addInterpolatedSamples(points: StrokeSample[], sample: StrokeSample, largestStep = 4): StrokeSample[] {
  const last = points.length > 0 ? points[points.length - 1] : undefined;
  const view = input(2 * SAMPLE_DOUBLES + 1);
  view[0] = last ? 1 : 0;
  writeSample(view, 1, last);
  writeSample(view, SAMPLE_DOUBLES + 1, sample);
  const out = doubles(call('qx_interpolate', largestStep));
  if (out.length === SAMPLE_DOUBLES && out[0] === sample.x && out[1] === sample.y) return [sample];
  const result: StrokeSample[] = [];
  for (let at = 0; at < out.length; at += SAMPLE_DOUBLES) result.push(readSample(out, at, sample, sample.pointerType));
  return result;
}

export interface StabilizerOptions extends Partial<StabilizerSettings> {
  enabled?: boolean;
  scale?: number;
}

/** Adaptive low-pass filter on a stroke's position (one per gesture). */
export class StrokeStabilizer {
  private readonly handle: number;

  constructor(options: StabilizerOptions = {}) {
    const o = { ...STABILIZER_DEFAULTS, ...definedOnly(options) };
    this.handle = call('qx_stabilizer_new', options.enabled === false ? 0 : 1, num(options.scale ?? 1),
      num(o.baseFrequency), num(o.speedFrequency), num(o.jitterDistance), num(o.maxLag));
    handles?.register(this, ['qx_stabilizer_free', this.handle]);
  }

  sample(sample: StrokeSample): StrokeSample {
    return this.run(sample, 0);
  }

  finish(sample: StrokeSample): StrokeSample {
    return this.run(sample, 1);
  }

  private run(sample: StrokeSample, finish: number): StrokeSample {
    writeSample(input(SAMPLE_DOUBLES), 0, sample);
    const out = doubles(call('qx_stabilizer_sample', this.handle, finish));
    return { ...sample, x: out[0], y: out[1] };
  }
}

function definedOnly<T extends object>(options: T): Partial<T> {
  const out: Partial<T> = {};
  for (const [key, value] of Object.entries(options)) if (value !== undefined) (out as Record<string, unknown>)[key] = value;
  return out;
}

export interface InkGestureOptions {
  metadata?: Record<string, unknown>;
  pressureEnabled?: boolean;
  stabilizerEnabled?: boolean;
  stabilizerOptions?: Partial<StabilizerSettings>;
  visualScale?: number;
  interpolationDistance?: number;
}

/**
 * Builds one stroke record from the raw samples of one pen gesture:
 * `begin` once, `add` for every move, `finish` at most once.
 */
export class InkGesture {
  readonly stroke: StrokeRecord & { points: StrokeSample[]; rawPoints: RawSample[] };
  readonly pressureEnabled: boolean;
  readonly interpolationDistance: number;
  started = false;
  finished = false;
  private handle = 0;
  private produced = 0;

  constructor(options: InkGestureOptions = {}) {
    this.stroke = { ...(options.metadata ?? {}), points: [], rawPoints: [] };
    this.pressureEnabled = options.pressureEnabled !== false;
    this.interpolationDistance = options.interpolationDistance ?? 3.4;
    const filter = { ...STABILIZER_DEFAULTS, ...definedOnly(options.stabilizerOptions ?? {}) };
    this.handle = call('qx_gesture_new', this.pressureEnabled ? 1 : 0, options.stabilizerEnabled === false ? 0 : 1,
      num(options.visualScale ?? 1), num(this.interpolationDistance), num(filter.baseFrequency),
      num(filter.speedFrequency), num(filter.jitterDistance), num(filter.maxLag));
    handles?.register(this, ['qx_gesture_free', this.handle], this);
  }

  begin(raw: RawSample): InkGesture['stroke'] {
    if (this.started) throw new Error('InkGesture has already begun');
    this.step(0, raw);
    this.started = true;
    return this.stroke;
  }

  add(raw: RawSample): InkGesture['stroke'] {
    if (!this.started || this.finished) throw new Error('InkGesture is not active');
    this.step(1, raw);
    return this.stroke;
  }

  addMany(raws: RawSample[]): InkGesture['stroke'] {
    for (const raw of raws) this.add(raw);
    return this.stroke;
  }

  finish(raw: RawSample): InkGesture['stroke'] {
    if (!this.started || this.finished) throw new Error('InkGesture is not active');
    this.step(2, raw);
    this.finished = true;
    // Nothing more can happen to this gesture: give its engine state back now.
    handles?.unregister(this);
    call('qx_gesture_free', this.handle);
    this.handle = 0;
    return this.stroke;
  }

  private step(kind: number, raw: RawSample): void {
    writeSample(input(SAMPLE_DOUBLES), 0, raw);
    call('qx_gesture_step', this.handle, kind, monotonicNow(), this.produced);
    const out = doubles(call('qx_doubles_count'));
    this.stroke.rawPoints.push({ ...raw });
    const pointerType = pointerName(raw.pointerType);
    for (let at = 0; at < out.length; at += SAMPLE_DOUBLES) {
      this.stroke.points.push(readSample(out, at, {}, pointerType));
    }
    this.produced += out.length / SAMPLE_DOUBLES;
  }
}

export function getInkModeStabilizer(mode: InkModeName): Partial<StabilizerSettings> {
  return INK_MODES[mode].stabilizerOptions;
}

// ---- engine choice and whole strokes ------------------------------------------------

export type StrokeEngineName = 'perfect-freehand' | 'nib' | 'native';
const ENGINE_NAMES: StrokeEngineName[] = ['perfect-freehand', 'nib', 'native'];

function strokeKind(stroke: StrokeRecord): number {
  putStroke(stroke);
  return call('qx_stroke_kind');
}

/** Which geometry draws this stroke; the record alone decides. */
export function getStrokeEngine(stroke: StrokeRecord): StrokeEngineName {
  return ENGINE_NAMES[strokeKind(stroke) & 15];
}

export function isPerfectFreehandStroke(stroke: StrokeRecord): boolean {
  return (strokeKind(stroke) & 16) !== 0;
}

export function hasBrushNib(stroke: StrokeRecord): boolean {
  return (strokeKind(stroke) & 32) !== 0;
}

export function isTexturedBrush(stroke: StrokeRecord): boolean {
  return (strokeKind(stroke) & 64) !== 0;
}

/** SVG path data of a stroke in its own engine; "" when there is nothing to draw. */
export function getStrokePathData(stroke: StrokeRecord, complete = true): string {
  const points = list<StrokeSample>(stroke.points);
  if (points.length === 0) return '';
  const kind = strokeKind(stroke);
  if ((kind & 15) === 1) return getBrushPathData(stroke, complete);
  if ((kind & 15) === 0) putFreehandStroke(stroke);
  else putStroke(stroke, { points });
  return text(call('qx_stroke_path', complete ? 1 : 0));
}

// ---- native outline -------------------------------------------------------------

export interface NativeOutlineOptions {
  size?: number;
  thinning?: number;
  smoothing?: number;
  streamline?: number;
  complete?: boolean;
  style?: string;
  faithfulPressure?: boolean;
  startTaper?: number;
  endTaper?: number;
  pressureCurve?: number;
}

const STYLE_NAMES = [undefined, 'pen', 'marker', 'pencil', 'pen'];
const OPTION_DEFAULTS = { size: 6, thinning: 0.72, smoothing: 0.56, streamline: 0.48, pressureCurve: 0.62 };

function writeOptions(target: Float64Array, at: number, options: NativeOutlineOptions): void {
  const o = { ...OPTION_DEFAULTS, ...definedOnly(options) };
  target.set([num(o.size), num(o.thinning), num(o.smoothing), num(o.streamline), o.complete === false ? 0 : 1,
    code(STYLE_CODES, options.style ?? 'pen', 0, 4), o.faithfulPressure ? 1 : 0, num(o.startTaper), num(o.endTaper),
    num(o.pressureCurve)], at);
}

/** All native outline options a stroke selects (defaults, derived values, overrides). */
export function faithfulStrokeOptions(stroke: StrokeRecord, complete = true): NativeOutlineOptions {
  putStroke(stroke);
  const o = doubles(call('qx_faithful_options', complete ? 1 : 0));
  const options: NativeOutlineOptions = {
    size: o[0], thinning: o[1], smoothing: o[2], streamline: o[3], complete: o[4] !== 0,
    style: STYLE_NAMES[o[5]], faithfulPressure: o[6] !== 0, pressureCurve: o[9],
  };
  if (!Number.isNaN(o[7])) options.startTaper = o[7];
  if (!Number.isNaN(o[8])) options.endTaper = o[8];
  return options;
}

function putSamples(samples: StrokeSample[], before: number): Float64Array {
  const view = input(before + 1 + samples.length * SAMPLE_DOUBLES);
  view[before] = samples.length;
  for (let i = 0; i < samples.length; i++) writeSample(view, before + 1 + i * SAMPLE_DOUBLES, samples[i]);
  return view;
}

export function streamline(samples: StrokeSample[], amount: number): StrokeSample[] {
  putSamples(samples, 0);
  const out = doubles(call('qx_streamline', amount));
  const result: StrokeSample[] = [];
  for (let i = 0; i * SAMPLE_DOUBLES < out.length; i++) {
    result.push({ ...samples[i], x: out[i * SAMPLE_DOUBLES], y: out[i * SAMPLE_DOUBLES + 1] });
  }
  return result;
}

export function pressureRadius(sample: StrokeSample, options: NativeOutlineOptions = {}): number {
  const view = input(10 + SAMPLE_DOUBLES);
  writeOptions(view, 0, options);
  writeSample(view, 10, sample);
  return call('qx_pressure_radius');
}

export function taperFactor(index: number, count: number, options: NativeOutlineOptions = {}): number {
  writeOptions(input(10), 0, options);
  return call('qx_taper_factor', index, count);
}

export function getStrokeOutline(samples: StrokeSample[], options: NativeOutlineOptions = {}): OutlinePoint[] {
  const view = putSamples(samples, 10);
  writeOptions(view, 0, options);
  return pairs(doubles(call('qx_stroke_outline')));
}

/** Path text of a native outline: unrounded numbers, ending "L x y Z". */
export function getOutlinePathData(outline: OutlinePoint[]): string {
  const view = input(1 + outline.length * 2);
  view[0] = outline.length;
  outline.forEach(([x, y], i) => { view[1 + 2 * i] = x; view[2 + 2 * i] = y; });
  return text(call('qx_outline_path'));
}

// ---- brush nibs -------------------------------------------------------------------

export function getBrushNib(sample: StrokeSample, stroke: StrokeRecord): Nib {
  const [view, at] = putStroke(stroke, { extra: SAMPLE_DOUBLES });
  writeSample(view, at, sample);
  const out = doubles(call('qx_brush_nib'));
  return { rx: out[0], ry: out[1], angle: out[2] };
}

export function support(nib: Nib, dx: number, dy: number): { x: number; y: number } {
  const out = doubles(call('qx_support', nib.rx, nib.ry, nib.angle, dx, dy));
  return { x: out[0], y: out[1] };
}

export function getFountainTerminal(points: StrokeSample[], stroke: StrokeRecord): StrokeSample | null {
  putStroke(stroke, { points });
  const out = doubles(call('qx_fountain_terminal'));
  if (out.length === 0) return null;
  const last = points[points.length - 1];
  return { ...last, x: out[0], y: out[1], nibScale: out[9], synthetic: 'fountain-terminal' };
}

export function buildBrushPath(points: StrokeSample[], stroke: StrokeRecord): string {
  putStroke(stroke, { points });
  return text(call('qx_build_brush_path'));
}

interface NibCacheEntry {
  points: StrokeSample[];
  key: string;
  count: number;
  last: StrokeSample | undefined;
  path: string;
  handle: number;
}

const nibCache = new WeakMap<object, NibCacheEntry>();

/**
 * Nib path of a stroke. The stroke in progress grows by the new samples
 * only; the cache starts over when the point list is replaced, the brush,
 * brush version or size changes, or the list lost points.
 */
export function getBrushPathData(stroke: StrokeRecord, complete = true): string {
  const points = list<StrokeSample>(stroke.points);
  if (points.length === 0 || !hasBrushNib(stroke)) return '';
  if (complete && stroke.brush === 'fountain' && readAsNumber(stroke.brushVersion) >= 2 && points.length >= 2) {
    putStroke(stroke, { points });
    const whole = call('qx_brush_path_whole');
    if (whole) return text(call('qx_text_length'));
  }
  const key = `${String(stroke.brush)}:${String(stroke.brushVersion)}:${String(stroke.size)}`;
  let entry = nibCache.get(stroke);
  if (!entry || entry.points !== points || entry.key !== key || points.length < entry.count ||
      (entry.count > 0 && points[entry.count - 1] !== entry.last)) {
    if (entry) {
      handles?.unregister(entry);
      call('qx_nib_free', entry.handle);
    }
    entry = { points, key, count: 0, last: undefined, path: '', handle: call('qx_nib_new') };
    handles?.register(entry, ['qx_nib_free', entry.handle], entry);
    nibCache.set(stroke, entry);
  }
  if (entry.count === points.length) return entry.path;
  putStroke(stroke, { points: points.slice(entry.count) });
  entry.path += text(call('qx_nib_append', entry.handle));
  entry.count = points.length;
  entry.last = points[points.length - 1];
  return entry.path;
}

// ---- perfect-freehand ------------------------------------------------------------------

export interface FreehandInputPoint { x: number; y: number; pressure: number; pointerType: string }

export interface PerfectFreehandConfig {
  size: number;
  thinning: number;
  smoothing: number;
  streamline: number;
  simulatePressure: boolean;
  last: boolean;
  start: { cap: boolean; taper: number };
  end: { cap: boolean; taper: number };
}

function putWholeStroke(stroke: StrokeRecord): void {
  putStroke(stroke, { points: list(stroke.points), raw: list(stroke.rawPoints) });
}

// The freehand path is drawn from the raw samples whenever the stroke has
// any; of `points` it then only needs to know that there are some. Sending
// the first point alone halves what a long stroke costs to cross over.
function putFreehandStroke(stroke: StrokeRecord): void {
  const points = list<StrokeSample>(stroke.points);
  const raw = list(stroke.rawPoints);
  putStroke(stroke, raw.length > 0 ? { points, pointCount: 1, raw } : { points, raw });
}

export function preparePerfectFreehandInput(stroke: StrokeRecord): FreehandInputPoint[] {
  putWholeStroke(stroke);
  const out = doubles(call('qx_pf_prepare'));
  const result: FreehandInputPoint[] = [];
  for (let i = 0; i + 3 < out.length; i += 4) {
    result.push({ x: out[i], y: out[i + 1], pressure: out[i + 2], pointerType: POINTER_NAMES[out[i + 3]] ?? 'other' });
  }
  return result;
}

export function shouldSimulatePressure(stroke: StrokeRecord, input: FreehandInputPoint[]): boolean {
  const points = input.map((p) => ({ x: p.x, y: p.y, pressure: p.pressure, pointerType: p.pointerType })) as StrokeSample[];
  putStroke(stroke, { points });
  return call('qx_pf_simulate') !== 0;
}

export function getPerfectFreehandConfig(
  stroke: StrokeRecord,
  { complete = true, pressureEnabled = stroke.pressureEnabled !== false, simulatePressure = false } = {},
): PerfectFreehandConfig {
  putStroke(stroke);
  const o = doubles(call('qx_pf_config', complete ? 1 : 0, pressureEnabled ? 1 : 0, simulatePressure ? 1 : 0));
  return {
    size: o[0], thinning: o[1], smoothing: o[2], streamline: o[3], simulatePressure: o[4] !== 0, last: o[5] !== 0,
    start: { cap: true, taper: 0 }, end: { cap: true, taper: 0 },
  };
}

export function getPerfectFreehandOutline(stroke: StrokeRecord, { complete = true } = {}): OutlinePoint[] {
  putWholeStroke(stroke);
  return pairs(doubles(call('qx_pf_outline', complete ? 1 : 0)));
}

export function getPerfectFreehandPathData(stroke: StrokeRecord, { complete = true } = {}): string {
  if (!isPerfectFreehandStroke(stroke) || list(stroke.points).length === 0) return '';
  putFreehandStroke(stroke);
  return text(call('qx_stroke_path', complete ? 1 : 0));
}

// ---- eraser hit tests -------------------------------------------------------------------

const EMPTY_BOUNDS: Bounds = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
const centerlineCache = new WeakMap<object, { points: unknown; length: number; bounds: Bounds; nib: boolean }>();

function centerline(stroke: StrokeRecord): { bounds: Bounds; nib: boolean } {
  const points = list<StrokeSample>(stroke.points);
  const cached = centerlineCache.get(stroke);
  if (cached && cached.points === stroke.points && cached.length === points.length) return cached;
  let bounds = EMPTY_BOUNDS;
  if (points.length > 0) {
    putStroke(stroke, { points });
    bounds = boundsOf(doubles(call('qx_centerline_bounds')));
  }
  const entry = { points: stroke.points, length: points.length, bounds, nib: hasBrushNib(stroke) };
  centerlineCache.set(stroke, entry);
  return entry;
}

/** Bounds of a stroke's finite points; cached per record and point list. */
export function getStrokeCenterlineBounds(stroke: StrokeRecord): Bounds {
  return { ...centerline(stroke).bounds };
}

type EraserSample = { x: number; y: number };

function putPointList(view: Float64Array, at: number, samples: EraserSample[]): void {
  view[at] = samples.length;
  for (let i = 0; i < samples.length; i++) {
    view[at + 1 + 2 * i] = num(samples[i]?.x);
    view[at + 2 + 2 * i] = num(samples[i]?.y);
  }
}

export function getEraserPathBounds(samples: EraserSample[]): Bounds {
  putPointList(input(1 + samples.length * 2), 0, samples);
  return boundsOf(doubles(call('qx_eraser_path_bounds')));
}

function strokeSize(stroke: StrokeRecord): number {
  const size = num(stroke.size);
  return size && Number.isFinite(size) ? size : 2;
}

export function strokeIntersectsEraserPath(
  stroke: StrokeRecord, samples: EraserSample[], radius: number, bounds?: Bounds,
): boolean {
  const points = list<StrokeSample>(stroke.points);
  if (samples.length === 0 || points.length === 0) return false;
  const path = bounds ?? getEraserPathBounds(samples);
  const line = centerline(stroke);
  // Most strokes of a page lie far from the eraser: turn them away here,
  // before crossing into the engine (which applies the same margin).
  const margin = radius + Math.max(4, strokeSize(stroke) * (line.nib ? 3 : 1));
  const c = line.bounds;
  if (path.maxX < c.minX - margin || path.minX > c.maxX + margin ||
      path.maxY < c.minY - margin || path.minY > c.maxY + margin) return false;
  const [view, at] = putStroke(stroke, { points, extra: 9 + samples.length * 2 });
  view.set([c.minX, c.minY, c.maxX, c.maxY, path.minX, path.minY, path.maxX, path.maxY], at);
  putPointList(view, at + 8, samples);
  return call('qx_intersects_path', radius) !== 0;
}

export function strokeIntersectsCircle(stroke: StrokeRecord, x: number, y: number, radius: number): boolean {
  const points = list<StrokeSample>(stroke.points);
  if (points.length === 0) return false;
  const c = centerline(stroke).bounds;
  const [view, at] = putStroke(stroke, { points, extra: 4 });
  view.set([c.minX, c.minY, c.maxX, c.maxY], at);
  return call('qx_intersects_circle', x, y, radius) !== 0;
}
