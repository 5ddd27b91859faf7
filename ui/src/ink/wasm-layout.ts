// How records cross into engine.wasm as doubles and how its answers come
// back: the page's half of engine/wasm/abi_io.hpp. A field that is missing or
// not a number crosses as NaN; names (pointer type, phase, style, brush, ink
// mode) cross as small codes.
import type { RawSample, StrokeSample, InkStroke } from '../model/records';
import { inputDoubles, readBytes } from './wasm-module';

/** Doubles of one sample, and where each field lies among them. */
export const SAMPLE_DOUBLES = 10;
export const SAMPLE = {
  x: 0, y: 1, time: 2, pressure: 3, tiltX: 4, tiltY: 5, velocity: 6, pointerType: 7, phase: 8, nibScale: 9,
} as const;

/** Doubles of a stroke's header (its samples follow it), and where each field lies. */
export const HEADER_DOUBLES = 12;
export const HEADER = {
  pointCount: 0, rawCount: 1, size: 2, style: 3, brush: 4, brushVersion: 5, stabilizerOff: 6, perfectFreehand: 7,
  engineVersion: 8, stabilizationVersion: 9, inkMode: 10, pressureEnabled: 11,
} as const;

/** Doubles of a box: minX minY maxX maxY. */
export const BOUNDS_DOUBLES = 4;
/** Doubles of one pencil grain: x y radius alpha. */
export const GRAIN_DOUBLES = 4;

/** The `step` argument of qx_gesture_step. */
export const GESTURE_STEP = { begin: 0, add: 1, finish: 2 } as const;
/** What qx_gesture_step answers for a step out of order (it then changes nothing). */
export const GESTURE_ERROR = { alreadyBegun: -1, notActive: -2 } as const;

/** What qx_stroke_kind answers: the engine code in the low bits, then flags. */
export const STROKE_KIND = { engineMask: 15, nib: 16, textured: 32 } as const;
/** The engine codes, and the page's names for them (by code). */
export const ENGINE_CODE = { perfectFreehand: 0, nib: 1, native: 2 } as const;
export const ENGINE_NAMES = ['perfect-freehand', 'nib', 'native'] as const;

/**
 * What qx_webm_plan answers: the status, then for `needBytes` the offset and
 * length to read, for `ready` the address of the new bytes and a piece per
 * WEBM_PIECE_DOUBLES doubles (source, offset, length).
 */
export const WEBM_PLAN = { unchanged: 0, needBytes: 1, ready: 2 } as const;
export const WEBM_PIECE_DOUBLES = 3;
export const WEBM_PIECE_SOURCE = { fresh: 0, original: 1 } as const;

// ---- numbers ------------------------------------------------------------------

export function num(value: unknown): number {
  return typeof value === 'number' ? value : NaN;
}

/** `Number(value)`, but never throwing on symbols or odd objects. */
export function readAsNumber(value: unknown): number {
  try {
    return typeof value === 'symbol' ? NaN : Number(value);
  } catch {
    return NaN;
  }
}

export function list<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value as T[]) : [];
}

const STYLE_CODES: Record<string, number> = { pen: 1, marker: 2, pencil: 3 };
const BRUSH_CODES: Record<string, number> = { round: 1, fountain: 2, pencil: 3, marker: 4 };
const MODE_CODES: Record<string, number> = { raw: 1, board: 2, smooth: 3 };

function code(table: Record<string, number>, value: unknown, missing: number, other: number): number {
  if (value === undefined || value === null || value === '') return missing;
  return typeof value === 'string' && Object.prototype.hasOwnProperty.call(table, value) ? table[value] : other;
}

// Every sample crosses with these two codes, so they are plain switches
// rather than table lookups: pointer types mouse 0, pen 1, touch 2, missing
// 0, anything else 3; phases down 1, move 2, up 3, cancel 4, anything else 0.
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

/** The pointer type a stroke sample keeps: the raw sample's, "mouse" when missing. */
export function pointerName(raw: unknown): string {
  return typeof raw === 'string' && raw !== '' ? raw : 'mouse';
}

// ---- in -------------------------------------------------------------------------

export function writeSample(target: Float64Array, at: number, s: Partial<StrokeSample> | RawSample | undefined): void {
  if (!s || typeof s !== 'object') {
    target.fill(NaN, at, at + SAMPLE_DOUBLES);
    return;
  }
  target[at + SAMPLE.x] = num(s.x);
  target[at + SAMPLE.y] = num(s.y);
  target[at + SAMPLE.time] = num(s.time);
  target[at + SAMPLE.pressure] = num(s.pressure);
  target[at + SAMPLE.tiltX] = num(s.tiltX);
  target[at + SAMPLE.tiltY] = num(s.tiltY);
  target[at + SAMPLE.velocity] = num((s as StrokeSample).velocity);
  target[at + SAMPLE.pointerType] = pointerCode(s.pointerType);
  target[at + SAMPLE.phase] = phaseCode((s as RawSample).phase);
  target[at + SAMPLE.nibScale] = num((s as StrokeSample).nibScale);
}

function writeHeader(target: Float64Array, stroke: InkStroke, pointCount: number, rawCount: number): void {
  target[HEADER.pointCount] = pointCount;
  target[HEADER.rawCount] = rawCount;
  target[HEADER.size] = num(stroke.size);
  target[HEADER.style] = code(STYLE_CODES, stroke.style, 0, 4);
  target[HEADER.brush] = code(BRUSH_CODES, stroke.brush, 0, 5);
  target[HEADER.brushVersion] = readAsNumber(stroke.brushVersion);
  target[HEADER.stabilizerOff] = stroke.stabilizer === false ? 1 : 0;
  target[HEADER.perfectFreehand] = stroke.renderEngine === 'perfect-freehand-v1' ? 1 : 0;
  target[HEADER.engineVersion] = num(stroke.engineVersion);
  target[HEADER.stabilizationVersion] = num(stroke.stabilizationVersion);
  target[HEADER.inkMode] = code(MODE_CODES, stroke.inkMode, 0, 0);
  target[HEADER.pressureEnabled] = stroke.pressureEnabled === false ? 0 : 1;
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

export interface StrokeParts {
  points?: unknown[];
  /** How many of `points` to send (all when missing). */
  pointCount?: number;
  raw?: unknown[];
  /** Doubles to leave free after the stroke. */
  extra?: number;
}

/**
 * Writes a stroke (header, points, raw samples) into the input buffer, with
 * `extra` doubles after it; answers the buffer and where the extra room starts.
 */
export function writeStroke(stroke: InkStroke, parts: StrokeParts = {}): [Float64Array, number] {
  const points = parts.points ?? [];
  const pointCount = Math.min(parts.pointCount ?? points.length, points.length);
  const raw = parts.raw ?? [];
  const samples = pointCount + raw.length > 0 ? encodeSamples(points, pointCount, raw) : new Float64Array(0);
  const end = HEADER_DOUBLES + samples.length;
  const view = inputDoubles(end + (parts.extra ?? 0));
  writeHeader(view, stroke, pointCount, raw.length);
  view.set(samples, HEADER_DOUBLES);
  return [view, end];
}

export interface Bounds { minX: number; minY: number; maxX: number; maxY: number }
export interface PlanePoint { x: number; y: number }

/** Doubles a point list of `count` points takes. */
export function pointListDoubles(count: number): number {
  return 1 + 2 * count;
}

export function writePointList(target: Float64Array, at: number, points: PlanePoint[]): void {
  target[at] = points.length;
  for (let i = 0; i < points.length; i++) {
    target[at + 1 + 2 * i] = num(points[i]?.x);
    target[at + 2 + 2 * i] = num(points[i]?.y);
  }
}

export function writeBounds(target: Float64Array, at: number, b: Bounds): void {
  target[at] = b.minX;
  target[at + 1] = b.minY;
  target[at + 2] = b.maxX;
  target[at + 3] = b.maxY;
}

// ---- out ------------------------------------------------------------------------

/** A stroke sample from the engine's doubles: the record fields in their usual order. */
export function readSample(values: Float64Array, at: number, pointerType: string): StrokeSample {
  return {
    x: values[at + SAMPLE.x],
    y: values[at + SAMPLE.y],
    time: values[at + SAMPLE.time],
    pressure: values[at + SAMPLE.pressure],
    tiltX: values[at + SAMPLE.tiltX],
    tiltY: values[at + SAMPLE.tiltY],
    pointerType,
    velocity: values[at + SAMPLE.velocity],
  };
}

export function readBounds(values: Float64Array): Bounds {
  return { minX: values[0], minY: values[1], maxX: values[2], maxY: values[3] };
}

/** A piece of a patched WebM file: new bytes, or a range of the original file. */
export type WebmPiece = { bytes: Uint8Array<ArrayBuffer> } | { offset: number; length: number };

export type WebmPlanStep =
  | { kind: 'unchanged' }
  | { kind: 'needBytes'; offset: number; length: number }
  | { kind: 'ready'; pieces: WebmPiece[] };

/** qx_webm_plan's answer, its new bytes copied out of the engine's memory. */
export function readWebmPlan(values: Float64Array): WebmPlanStep {
  switch (values[0]) {
    case WEBM_PLAN.needBytes:
      return { kind: 'needBytes', offset: values[1], length: values[2] };
    case WEBM_PLAN.ready: {
      const fresh = values[1];
      const pieces: WebmPiece[] = [];
      for (let at = 2; at + WEBM_PIECE_DOUBLES <= values.length; at += WEBM_PIECE_DOUBLES) {
        const [source, offset, length] = [values[at], values[at + 1], values[at + 2]];
        pieces.push(source === WEBM_PIECE_SOURCE.fresh ? { bytes: readBytes(fresh + offset, length) } : { offset, length });
      }
      return { kind: 'ready', pieces };
    }
    default:
      return { kind: 'unchanged' };
  }
}
