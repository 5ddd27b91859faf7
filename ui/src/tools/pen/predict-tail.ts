// Where the pen will be about a frame from now, so that the ink shown in that
// frame need not trail behind it. A guess for drawing only: it never becomes
// a sample of the stroke.
import type { RawSample } from '../../model/records';

/** How far ahead the tail looks, in ms: about one frame. */
export const TAIL_HORIZON = 16;
// Speed is measured over at least this long: samples may arrive in bursts
// whose times lie a fraction of a millisecond apart.
const MIN_SPAN = 8;
// Samples older than this tell nothing about where the pen is heading now.
const MAX_SPAN = 48;
const LOOK_BACK = 16;

export interface TailOptions {
  /** The longest tail, in page units. */
  maxDistance: number;
  /** The platform's own guesses (getPredictedEvents), oldest first. */
  predicted?: readonly RawSample[];
  horizon?: number;
}

const usable = (s: RawSample | undefined): s is RawSample & { time: number } =>
  !!s && Number.isFinite(s.x) && Number.isFinite(s.y) && Number.isFinite(s.time);

/**
 * The predicted end of a stroke whose samples so far are `samples` (oldest
 * first), or null when there is nothing to predict: too few samples, a pen
 * at rest, unusable numbers. Never further than `maxDistance` from the last
 * sample, nor further ahead in time than the horizon.
 */
export function predictTail(samples: readonly RawSample[], options: TailOptions): RawSample | null {
  const last = samples[samples.length - 1];
  if (!usable(last) || !(options.maxDistance > 0)) return null;
  const horizon = options.horizon ?? TAIL_HORIZON;
  const ahead = platformGuess(last, options.predicted ?? [], horizon) ?? extrapolated(samples, last, horizon);
  if (!ahead) return null;
  const dx = ahead.x - last.x;
  const dy = ahead.y - last.y;
  const distance = Math.hypot(dx, dy);
  if (!(distance > 0) || !Number.isFinite(distance)) return null;
  const k = Math.min(1, options.maxDistance / distance);
  return { ...last, x: last.x + dx * k, y: last.y + dy * k, time: ahead.time, phase: 'move' };
}

/** The platform's furthest guess within the horizon. */
function platformGuess(last: RawSample & { time: number }, predicted: readonly RawSample[], horizon: number) {
  let found: { x: number; y: number; time: number } | null = null;
  for (const p of predicted) {
    if (usable(p) && p.time > last.time && p.time <= last.time + horizon) found = p;
  }
  return found;
}

/** The last sample carried on at the pen's recent velocity for one horizon. */
function extrapolated(samples: readonly RawSample[], last: RawSample & { time: number }, horizon: number) {
  const previous = samples[samples.length - 2];
  if (!usable(previous) || (previous.x === last.x && previous.y === last.y)) return null;
  const oldest = Math.max(0, samples.length - 1 - LOOK_BACK);
  for (let i = samples.length - 2; i >= oldest; i--) {
    const from = samples[i];
    if (!usable(from)) return null;
    const span = last.time - from.time;
    if (span > MAX_SPAN) return null;
    if (span >= MIN_SPAN) {
      const k = horizon / span;
      return { x: last.x + (last.x - from.x) * k, y: last.y + (last.y - from.y) * k, time: last.time + horizon };
    }
  }
  return null;
}
