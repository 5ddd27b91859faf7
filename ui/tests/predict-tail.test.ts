// The predicted tail of the stroke in progress: one frame of the pen's recent
// motion, never longer than its limit, nothing when there is nothing to go on.
import { describe, expect, test } from 'vitest';
import { TAIL_HORIZON, predictTail } from '../src/tools/pen/predict-tail';
import type { RawSample } from '../src/model/records';

const at = (x: number, y: number, time: number, extra: Partial<RawSample> = {}): RawSample =>
  ({ x, y, time, pressure: 0.4, tiltX: 5, tiltY: -3, pointerType: 'pen', phase: 'move', ...extra });

/** A pen moving by (dx, dy) every `every` ms, `count` samples from the origin. */
const moving = (dx: number, dy: number, every = 4, count = 10) =>
  Array.from({ length: count }, (_, i) => at(i * dx, i * dy, 100 + i * every));

const END = 100 + 9 * 4;

describe('predictTail', () => {
  test.each([
    { name: 'steady motion: one horizon on at the same velocity', samples: moving(4, 0), expected: [36 + TAIL_HORIZON, 0] },
    { name: 'diagonal motion keeps its direction', samples: moving(2, -2), expected: [18 + 8, -18 - 8] },
    // The last three arrived together: their own 0.1 ms steps would make 640 units.
    { name: 'samples in bursts: speed over at least 8 ms', expected: [20 + (16 / 8.2) * TAIL_HORIZON, 0], maxDistance: 100,
      samples: [at(0, 0, 100), at(4, 0, 104), at(8, 0, 108), at(12, 0, 112), at(16, 0, 112.1), at(20, 0, 112.2)] },
    { name: 'a jump is cut to the longest tail', samples: [...moving(4, 0), at(436, 0, END + 4)], expected: [436 + 20, 0] },
    { name: 'a fast pen is cut to the longest tail', samples: moving(0, 10), expected: [0, 90 + 20] },
  ])('$name', ({ samples, expected, maxDistance = 20 }) => {
    const tail = predictTail(samples, { maxDistance })!;
    expect([tail.x, tail.y]).toEqual([expect.closeTo(expected[0], 9), expect.closeTo(expected[1], 9)]);
    const last = samples[samples.length - 1];
    expect(tail.time).toBeLessThanOrEqual(Number(last.time) + TAIL_HORIZON);
    // It draws like the pen's latest sample: same pressure, tilt and pointer.
    expect(tail).toMatchObject({ pressure: 0.4, tiltX: 5, tiltY: -3, pointerType: 'pen', phase: 'move' });
  });

  test.each([
    { name: 'no samples', samples: [] },
    { name: 'a single sample', samples: [at(5, 5, 100, { phase: 'down' })] },
    { name: 'the pen stopped: its last two samples lie on one spot', samples: [...moving(4, 0), at(36, 0, END + 4)] },
    { name: 'samples too close in time to measure speed', samples: [at(0, 0, 100), at(3, 0, 103)] },
    { name: 'the samples before the last are old: the pen paused', samples: [at(0, 0, 100), at(4, 0, 200)] },
    { name: 'a non-finite position', samples: [...moving(4, 0), at(NaN, 0, END + 4)] },
    { name: 'an infinite position earlier on', samples: [at(0, 0, 100), at(Infinity, 0, 104), at(8, 0, 108), at(12, 0, 112)] },
    { name: 'no time', samples: [at(0, 0, 100), at(4, 0, 104), at(8, 0, NaN)] },
    { name: 'times missing altogether', samples: moving(4, 0).map(({ time: _time, ...rest }) => rest as RawSample) },
  ])('nothing for $name', ({ samples }) => {
    expect(predictTail(samples, { maxDistance: 20 })).toBeNull();
  });

  test('no tail without a usable length limit', () => {
    for (const maxDistance of [0, -4, NaN]) expect(predictTail(moving(4, 0), { maxDistance })).toBeNull();
  });

  test("the platform's guess within the horizon comes first; later or broken ones are left to the extrapolation", () => {
    const samples = moving(4, 0);
    const guess = (x: number, y: number, later: number) => at(x, y, END + later);
    const tail = (predicted: RawSample[]) => {
      const t = predictTail(samples, { maxDistance: 20, predicted })!;
      return [t.x, t.y, t.time];
    };
    expect(tail([guess(40, 2, 4), guess(44, 5, 12), guess(60, 9, 20)])).toEqual([44, 5, END + 12]);
    expect(tail([guess(90, 0, 30), guess(NaN, 0, 8)])).toEqual([52, 0, END + TAIL_HORIZON]);
    // A guess far off is cut like any other tail.
    const far = tail([guess(36, 400, 8)]);
    expect(far.slice(0, 2)).toEqual([36, 20]);
  });
});
