// Samples are flat objects; a copy of each keeps a sent message from
// changing when the stroke in progress grows or a receiver edits its mirror.
import type { StrokeRecord, StrokeSample } from '../model/records';
import { isRecord } from '../model/values';
import type { StrokeMeta } from './messages';

export function copySamples(list: unknown, start = 0, end?: number): StrokeSample[] {
  if (!Array.isArray(list)) return [];
  const stop = end === undefined ? list.length : Math.min(end, list.length);
  const copies: StrokeSample[] = [];
  for (let i = Math.max(0, start); i < stop; i++) {
    const sample: unknown = list[i];
    copies.push((isRecord(sample) ? { ...sample } : sample) as StrokeSample);
  }
  return copies;
}

/** Every field of the stroke except `points`. */
export function strokeMeta(stroke: StrokeRecord | StrokeMeta): StrokeMeta {
  const { points: _points, ...meta } = stroke as StrokeRecord;
  return meta;
}

/** A number read from a message: 0 when it is not one, never below 0. */
export function countOf(value: unknown): number {
  const number = Number(value);
  return Number.isNaN(number) ? 0 : Math.max(0, number);
}
