// The stored form of stroke records: whatever goes in comes back exactly,
// field order and odd numbers included, also through a structured copy as
// IndexedDB and worker messages make it.
import { describe, expect, it } from 'vitest';
import { packStroke, unpackStroke } from '../src/store/stroke-codec';

/** Equal in every field, in field order, and number for number (Object.is: -0 and NaN count). */
function expectExactly(actual: unknown, expected: unknown, path = 'stroke'): void {
  if (typeof expected !== 'object' || expected === null) {
    expect(Object.is(actual, expected), `${path}: ${String(actual)} is not ${String(expected)}`).toBe(true);
    return;
  }
  expect(Array.isArray(actual), `${path} array-ness`).toBe(Array.isArray(expected));
  expect(Object.keys(actual as object), `${path} keys`).toEqual(Object.keys(expected));
  for (const key of Object.keys(expected)) {
    expectExactly((actual as Record<string, unknown>)[key], (expected as Record<string, unknown>)[key], `${path}.${key}`);
  }
}

const roundTrip = (stroke: unknown) => unpackStroke(structuredClone(packStroke(stroke)));

function penStroke(): Record<string, unknown> {
  const points = Array.from({ length: 50 }, (_, i) => ({
    x: 10 + i * 1.1,
    y: -0,
    pressure: i / 49,
    t: i * 8.333,
    ...(i % 7 === 3 ? { synthetic: 'interpolated' } : {}),
  }));
  return {
    id: 'stroke-1',
    style: 'pen',
    color: '#1f2937',
    size: 4,
    points,
    rawPoints: points.map((p, i) => ({ x: p.x, y: p.y, tiltX: i % 3, tiltY: NaN, pointerType: 'pen', phase: i ? 'move' : 'down', coalesced: i > 2 })),
    completed: true,
    futureField: { nested: [1, 2] },
  };
}

describe('stored strokes', () => {
  it('packs the sample lists of a pen stroke into numbers and gives back the same record', () => {
    const stroke = penStroke();
    const packed = packStroke(stroke) as { lists: Record<string, { columns: object[] }> };
    expect(packed).not.toBe(stroke);
    expect(Object.keys(packed.lists)).toEqual(['points', 'rawPoints']);
    // Each field in the narrowest array that holds it: x needs doubles, y (all -0) and NaN tilts
    // fit single floats, whole tilts and the indexes of texts and flags fit bytes.
    expect(packed.lists.rawPoints.columns.map((column) => column.constructor.name)).toEqual([
      'Float64Array', 'Float32Array', 'Int8Array', 'Float32Array', 'Int8Array', 'Int8Array', 'Int8Array',
    ]);
    expectExactly(roundTrip(stroke), stroke);
  });

  it.each([
    ['stroke points as this version writes them', [
      { x: 1.5, y: -0, time: 1000, pressure: 0.25, tiltX: 3, tiltY: -4, pointerType: 'pen', velocity: NaN },
      { x: 2.25, y: 7, time: 1008.3, pressure: 0.5, tiltX: 3, tiltY: -4, pointerType: 'pen', velocity: 0.2 },
    ]],
    ['raw samples as this version writes them', [
      { x: 1.5, y: 2, pressure: 0.25, tiltX: 3, tiltY: -4, pointerType: 'pen', time: 1000, phase: 'down' },
      { x: 2.25, y: 7, pressure: 0, tiltX: 3, tiltY: -4, pointerType: 'pen', time: 1008.3, phase: 'up' },
    ]],
    ['the same fields in another order', [{ y: 2, x: 1, time: 1000, pressure: 0.25, tiltX: 3, tiltY: -4, pointerType: 'pen', velocity: 0 }]],
    ['odd numbers', [{ x: -0, y: NaN }, { x: Infinity, y: -Infinity }, { x: 5e-324, y: Number.MAX_VALUE }]],
    ['whole numbers of every size', [{ v: 1, w: 300 }, { v: -128, w: -70000 }, { v: 127, w: 2 ** 40 }]],
    ['whole numbers and -0', [{ v: 3 }, { v: -0 }]],
    ['single floats and one double', [{ v: 0.5 }, { v: 0.25 }, { v: 0.1 }]],
    ['a field missing', [{ x: 1, y: 2 }, { x: 3 }]],
    ['a field more', [{ x: 1 }, { x: 2, y: 3 }]],
    ['a text that changes', [{ x: 1, pointerType: 'pen' }, { x: 2, pointerType: 'touch' }]],
    ['flags that change', [{ x: 1, c: true }, { x: 2, c: false }, { x: 3, c: null }]],
    ['a field only some samples have', [{ x: 1 }, { x: 2, synthetic: 'interpolated' }, { x: 3 }]],
    ['a number only some samples have, one of them NaN', [{ x: 1 }, { x: 2, v: NaN }, { x: 3, v: -0 }]],
    ['fields in an order no single order fits', [{ x: 1, a: 'p' }, { a: 'q', x: 2 }]],
    ['a number that becomes text', [{ x: 1 }, { x: '2' }]],
    ['nested values', [{ x: 1, at: { t: 1 } }, { x: 2, at: { t: 2 } }]],
    ['entries that are no samples', [{ x: 1 }, null, 7]],
    ['an empty list', []],
    ['an undefined field', [{ x: 1, note: undefined }, { x: 2, note: undefined }]],
    ['a field named __proto__', JSON.parse('[{"__proto__": 1, "x": 2}, {"__proto__": 3, "x": 4}]')],
  ])('gives back a list with %s exactly', (_, points) => {
    const stroke = { id: 'a', points, size: 2 };
    expectExactly(roundTrip(stroke), stroke);
  });

  it('leaves values that are no records as they are', () => {
    for (const value of [null, 3, 'text', [1, 2], { id: 'no lists', size: 3 }]) expect(packStroke(value)).toBe(value);
    expect(unpackStroke({ id: 'plain', points: [] })).toEqual({ id: 'plain', points: [] });
  });

  it('packs a stored value only once', () => {
    const packed = packStroke(penStroke());
    expect(packStroke(packed)).toBe(packed);
  });
});
