// The stroke in progress travels as deltas: each live message carries only
// the samples added since the last one, and the whole stroke again when a new
// stroke began or the stroke shrank (the tracker no longer matches).
import type { StrokeRecord } from '../model/records';
import { isRecord } from '../model/values';
import type { PayloadFields, StrokeMeta } from './messages';
import { copySamples, strokeMeta } from './samples';

/** The stroke last sent live and how many of its samples were sent. */
export interface LiveTracker {
  readonly id: string;
  readonly cursor: number;
}

export const EMPTY_LIVE_TRACKER: LiveTracker = { id: '', cursor: 0 };

/** The stroke part of a live payload (no page, scroll or sequence). */
export type LiveDelta =
  | { currentStroke: null }
  | { strokeMeta: StrokeMeta; points: StrokeRecord['points']; replace: boolean };

export function buildOverlayLiveDelta(
  stroke: StrokeRecord | null | undefined,
  tracker: LiveTracker,
): { payload: LiveDelta; tracker: LiveTracker } {
  if (!stroke) return { payload: { currentStroke: null }, tracker: EMPTY_LIVE_TRACKER };
  const count = Array.isArray(stroke.points) ? stroke.points.length : 0;
  const replace = tracker.id !== stroke.id || tracker.cursor > count;
  return {
    payload: { strokeMeta: strokeMeta(stroke), points: copySamples(stroke.points, replace ? 0 : tracker.cursor), replace },
    tracker: { id: stroke.id, cursor: count },
  };
}

/** The receiver's stroke in progress after a live payload (never changes `current`). */
export function applyOverlayLiveDelta(
  current: StrokeRecord | null | undefined,
  payload: Partial<PayloadFields<'overlay-live'>> | Record<string, unknown>,
): StrokeRecord | null {
  const fields = payload as Record<string, unknown>;
  if ('currentStroke' in fields) return isRecord(fields.currentStroke) ? (fields.currentStroke as StrokeRecord) : null;
  if (!isRecord(fields.strokeMeta)) return current ?? null;
  const meta = fields.strokeMeta as StrokeMeta;
  if (fields.replace === true || !current || current.id !== meta.id) {
    return { ...meta, points: copySamples(fields.points) } as StrokeRecord;
  }
  return { ...current, ...meta, points: [...(Array.isArray(current.points) ? current.points : []), ...copySamples(fields.points)] } as StrokeRecord;
}
