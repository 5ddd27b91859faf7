// Committed strokes in chunks: how a stroke is cut, and how the receiver
// assembles the chunks, holding back one that arrives after a gap.
import { describe, expect, test } from 'vitest';
import { applyOverlayCommitChunk, buildOverlayCommitChunks, type CommitBuffer, type CommitChunk } from '../src/overlay/commit-chunks';
import { sample, stroke } from './overlay-fixtures';

const shape = (chunks: CommitChunk[]) => chunks.map((c) => [c.offset, c.points.length, c.totalPoints, c.final]);

describe('cutting a stroke into chunks', () => {
  test.each([
    ['400 samples', 400, undefined, [[0, 160, 400, false], [160, 160, 400, false], [320, 80, 400, true]]],
    ['exactly one chunk', 160, 160, [[0, 160, 160, true]]],
    ['size 10 is raised to 32', 70, 10, [[0, 32, 70, false], [32, 32, 70, false], [64, 6, 70, true]]],
    ['size 40.9 is rounded down', 41, 40.9, [[0, 40, 41, false], [40, 1, 41, true]]],
    ['size 0 means 160', 161, 0, [[0, 160, 161, false], [160, 1, 161, true]]],
    ['a size that is no number means 160', 161, 'big', [[0, 160, 161, false], [160, 1, 161, true]]],
    ['no samples: one final empty chunk', 0, undefined, [[0, 0, 0, true]]],
  ])('%s', (_name, count, size, expected) => {
    expect(shape(buildOverlayCommitChunks(stroke('a', count), size))).toEqual(expected);
  });

  test('chunks carry the stroke without points and copies of their samples', () => {
    const committed = stroke('a', 40);
    const chunks = buildOverlayCommitChunks(committed, 32);
    expect(chunks[1].strokeMeta).toEqual({ ...committed, points: undefined });
    expect('points' in chunks[1].strokeMeta).toBe(false);
    expect(chunks[1].points).toEqual(committed.points.slice(32));
    expect(chunks[1].points[0]).not.toBe(committed.points[32]);
    expect(buildOverlayCommitChunks(null)).toEqual([]);
  });
});

function assemble(chunks: object[]) {
  let buffer: CommitBuffer | null = null;
  const strokes: unknown[] = [];
  for (const chunk of chunks) {
    const result = applyOverlayCommitChunk(buffer, chunk);
    buffer = result.buffer;
    if (result.stroke) strokes.push(result.stroke);
  }
  return { buffer, strokes };
}

describe('assembling chunks', () => {
  test.each([
    ['in order', [0, 1, 2], 1],
    ['the second before the first: held back, never completes', [1, 0, 2], 0],
    ['a missing middle chunk', [0, 2], 0],
    ['the final chunk twice', [0, 1, 2, 2], 2],
    ['a repeated middle chunk', [0, 1, 1, 2], 1],
  ])('%s', (_name, order, completions) => {
    const committed = stroke('a', 400);
    const chunks = buildOverlayCommitChunks(committed);
    const { strokes } = assemble(order.map((i) => chunks[i]));
    expect(strokes).toHaveLength(completions);
    for (const s of strokes) expect(s).toEqual(committed);
  });

  test('a chunk after a gap keeps the buffer as it was', () => {
    const chunks = buildOverlayCommitChunks(stroke('a', 400));
    const { buffer } = assemble([chunks[1], chunks[0], chunks[2]]);
    expect(buffer?.points).toEqual(chunks[0].points);
  });

  test('an empty stroke shows as a stroke with no samples', () => {
    expect(assemble(buildOverlayCommitChunks(stroke('a', 0))).strokes).toEqual([stroke('a', 0)]);
  });

  test.each([
    ['no strokeMeta', { points: [sample(0)], offset: 0, totalPoints: 1, final: true }],
    ['strokeMeta without id', { strokeMeta: { color: 'red' }, points: [sample(0)], offset: 0, totalPoints: 1, final: true }],
    ['a final chunk short of totalPoints', { strokeMeta: { id: 'a' }, points: [sample(0)], offset: 0, totalPoints: 2, final: true }],
    ['an offset past the end', { strokeMeta: { id: 'a' }, points: [sample(0)], offset: Infinity, totalPoints: 1, final: true }],
  ])('%s gives no stroke', (_name, payload) => {
    expect(applyOverlayCommitChunk(null, payload).stroke).toBeNull();
  });

  test('offsets and totals that are no numbers read as 0; extra samples past the total are cut', () => {
    const result = applyOverlayCommitChunk(null, { strokeMeta: { id: 'a' }, points: [sample(0), sample(1)], offset: 'x', totalPoints: 1, final: true });
    expect(result.stroke).toEqual({ id: 'a', points: [sample(0)] });
    expect(result.buffer?.points).toHaveLength(2);
  });

  test('the buffer passed in is never changed', () => {
    const chunks = buildOverlayCommitChunks(stroke('a', 64), 32);
    const first = applyOverlayCommitChunk(null, chunks[0]).buffer as CommitBuffer;
    const held = first.points.slice();
    applyOverlayCommitChunk(first, { ...chunks[1], strokeMeta: { id: 'a', color: 'new' } });
    expect(first.points).toEqual(held);
    expect(first.strokeMeta.color).toBe('#1d1d1f');
  });
});
