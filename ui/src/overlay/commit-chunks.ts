// A committed stroke travels in chunks of samples so that no single message
// grows with the stroke; the receiver assembles them and shows the stroke
// once the final chunk completes it. A chunk after a gap is held back: the
// next frame repairs the mirror.
import type { StrokeRecord, StrokeSample } from '../model/records';
import { isRecord } from '../model/values';
import { OVERLAY_CHUNK_SIZE, OVERLAY_MIN_CHUNK_SIZE, type PayloadFields, type StrokeMeta } from './messages';
import { copySamples, countOf, strokeMeta } from './samples';

/** One chunk's stroke fields (no page, scroll or sequence). */
export type CommitChunk = Omit<PayloadFields<'overlay-commit-chunk'>, 'pageId' | 'scrollLogicalY'>;

/** The chunks of one stroke received so far. */
export interface CommitBuffer {
  readonly strokeMeta: StrokeMeta;
  readonly points: StrokeSample[];
}

export function chunkSizeOf(size: unknown): number {
  const number = Math.floor(Number(size));
  return Number.isFinite(number) && number !== 0 ? Math.max(OVERLAY_MIN_CHUNK_SIZE, number) : OVERLAY_CHUNK_SIZE;
}

export function buildOverlayCommitChunks(
  stroke: StrokeRecord | null | undefined,
  size: unknown = OVERLAY_CHUNK_SIZE,
): CommitChunk[] {
  if (!stroke) return [];
  const step = chunkSizeOf(size);
  const meta = strokeMeta(stroke);
  const total = Array.isArray(stroke.points) ? stroke.points.length : 0;
  if (total === 0) return [{ strokeMeta: meta, points: [], offset: 0, totalPoints: 0, final: true }];
  const chunks: CommitChunk[] = [];
  for (let offset = 0; offset < total; offset += step) {
    const end = Math.min(total, offset + step);
    chunks.push({ strokeMeta: meta, points: copySamples(stroke.points, offset, end), offset, totalPoints: total, final: end === total });
  }
  return chunks;
}

/**
 * The buffer after one chunk, and the whole stroke when this chunk completed
 * it. `buffer` is the one held for the chunk's page and stroke (never changed).
 */
export function applyOverlayCommitChunk(
  buffer: CommitBuffer | null | undefined,
  payload: Partial<CommitChunk> | Record<string, unknown>,
): { buffer: CommitBuffer | null; stroke: StrokeRecord | null } {
  const fields = payload as Record<string, unknown>;
  const meta = isRecord(fields.strokeMeta) ? (fields.strokeMeta as StrokeMeta) : null;
  if (!meta || meta.id === undefined) return { buffer: buffer ?? null, stroke: null };
  const chunk = copySamples(fields.points);
  const offset = Math.floor(countOf(fields.offset));
  const total = countOf(fields.totalPoints);
  const same = buffer && buffer.strokeMeta.id === meta.id;
  const working: CommitBuffer = same
    ? { strokeMeta: { ...buffer.strokeMeta, ...meta }, points: buffer.points.slice() }
    : { strokeMeta: meta, points: [] };
  // An earlier chunk is missing: holding this one back keeps a gap out of the stroke.
  if (offset > working.points.length) return { buffer: working, stroke: null };
  // Replaces what the chunk covers and appends past the end (no spread: a
  // peer's chunk may be larger than the argument limit of a call).
  for (let i = 0; i < chunk.length; i++) working.points[offset + i] = chunk[i];
  if (fields.final && working.points.length >= total) {
    return { buffer: working, stroke: { ...working.strokeMeta, points: working.points.slice(0, total) } as StrokeRecord };
  }
  return { buffer: working, stroke: null };
}
