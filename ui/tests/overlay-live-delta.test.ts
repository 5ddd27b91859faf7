// The stroke in progress as live deltas: only new samples travel, the whole
// stroke again after a new stroke or a shrink, and the receiver rebuilds the
// same stroke from them.
import { describe, expect, test } from 'vitest';
import type { StrokeRecord } from '../src/model/records';
import { EMPTY_LIVE_TRACKER, applyOverlayLiveDelta, buildOverlayLiveDelta } from '../src/overlay/live-delta';
import { sample, stroke } from './overlay-fixtures';

describe('building live deltas', () => {
  test.each([
    ['a new stroke', { id: 'old', cursor: 3 }, 5, true, 0],
    ['more samples of the same stroke', { id: 'a', cursor: 3 }, 5, false, 3],
    ['no new samples', { id: 'a', cursor: 5 }, 5, false, 5],
    ['the stroke shrank', { id: 'a', cursor: 6 }, 5, true, 0],
  ])('%s', (_name, tracker, count, replace, start) => {
    const live = stroke('a', count);
    const { payload, tracker: next } = buildOverlayLiveDelta(live, tracker);
    expect(payload).toEqual({ strokeMeta: { ...live, points: undefined }, points: live.points.slice(start), replace });
    expect('points' in (payload as { strokeMeta: object }).strokeMeta).toBe(false);
    expect(next).toEqual({ id: 'a', cursor: count });
  });

  test('no stroke sends null and resets the tracker', () => {
    expect(buildOverlayLiveDelta(null, { id: 'a', cursor: 9 })).toEqual({ payload: { currentStroke: null }, tracker: EMPTY_LIVE_TRACKER });
  });

  test('sent samples are copies: the growing stroke does not change a message', () => {
    const live = stroke('a', 2);
    const { payload } = buildOverlayLiveDelta(live, EMPTY_LIVE_TRACKER);
    live.points[0].x = 99;
    live.points.push(sample(2));
    expect((payload as { points: unknown[] }).points).toEqual([sample(0), sample(1)]);
  });
});

describe('applying live deltas', () => {
  test('the receiver follows a stroke that grows, restarts and ends', () => {
    const live = stroke('a', 0, { color: 'red' });
    let tracker = EMPTY_LIVE_TRACKER;
    let mirror: StrokeRecord | null = null;
    const send = (current: StrokeRecord | null) => {
      const built = buildOverlayLiveDelta(current, tracker);
      tracker = built.tracker;
      mirror = applyOverlayLiveDelta(mirror, built.payload);
    };
    for (let i = 0; i < 7; i++) {
      live.points.push(sample(i));
      if (i === 4) live.color = 'blue';
      send(live);
      expect(mirror).toEqual(live);
    }
    const next = stroke('b', 3);
    send(next);
    expect(mirror).toEqual(next);
    send(null);
    expect(mirror).toBeNull();
  });

  test.each([
    ['a payload with currentStroke null', { currentStroke: null }, null],
    ['a payload with a whole current stroke', { currentStroke: stroke('z', 1) }, stroke('z', 1)],
    ['a payload without strokeMeta', { points: [sample(9)] }, stroke('a', 2)],
    ['a delta for another stroke', { strokeMeta: { id: 'b' }, points: [sample(5)], replace: false }, { id: 'b', points: [sample(5)] }],
    ['a replacement', { strokeMeta: { id: 'a', size: 8 }, points: [sample(5)], replace: true }, { id: 'a', size: 8, points: [sample(5)] }],
    ['an addition', { strokeMeta: { id: 'a', size: 8 }, points: [sample(2)], replace: false }, { ...stroke('a', 3), size: 8 }],
  ])('%s', (_name, payload, expected) => {
    const current = stroke('a', 2);
    expect(applyOverlayLiveDelta(current, payload)).toEqual(expected);
    expect(current).toEqual(stroke('a', 2));
  });
});
