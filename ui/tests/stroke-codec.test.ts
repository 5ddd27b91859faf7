// The stored form of stroke records: whatever goes in comes back exactly,
// field order and odd numbers included, also through a structured copy as
// IndexedDB and worker messages make it; and whatever a damaged entry claims,
// reading it answers "damaged" (null) without throwing or building what it claims.
import { describe, expect, it } from 'vitest';
import { packStroke, readsAsStroke, unpackStroke } from '../src/store/stroke-codec';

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

/** A packed list as stored, for a damaged entry to be made of. */
interface StoredList {
  keys: unknown[];
  choices: unknown[];
  columns: unknown[];
  absent: unknown[];
  length: unknown;
}
interface StoredStroke {
  order: unknown[];
  fields: Record<string, unknown>;
  lists: Record<string, StoredList>;
}

/** A list that says it is `length` long but holds nothing: what damage can leave, cheap to store. */
function claimingLength(length: number): unknown[] {
  const list: unknown[] = [];
  list.length = length;
  return list;
}

/** The stored pen stroke with one change; its raw samples are x, y, tiltX, tiltY, pointerType, phase, coalesced. */
function damaged(change: (stroke: StoredStroke, raw: StoredList) => void): unknown {
  const stored = structuredClone(packStroke(penStroke())) as StoredStroke;
  change(stored, stored.lists.rawPoints);
  return stored;
}

describe('damaged stored strokes', () => {
  it.each([
    ['a length of 10^9 over columns of 50', (_: StoredStroke, raw: StoredList) => (raw.length = 1e9)],
    ['a length beyond exact integers', (_: StoredStroke, raw: StoredList) => (raw.length = 2 ** 60)],
    ['a negative length', (_: StoredStroke, raw: StoredList) => (raw.length = -1)],
    ['a length that is text', (_: StoredStroke, raw: StoredList) => (raw.length = '50')],
    ['a length that is NaN', (_: StoredStroke, raw: StoredList) => (raw.length = NaN)],
    ['a length shorter than the columns', (_: StoredStroke, raw: StoredList) => (raw.length = 10)],
    ['no columns', (_: StoredStroke, raw: StoredList) => delete (raw as Partial<StoredList>).columns],
    ['columns that are no list', (_: StoredStroke, raw: StoredList) => ((raw as { columns: unknown }).columns = {})],
    ['a column shorter than the length', (_: StoredStroke, raw: StoredList) => (raw.columns[0] = (raw.columns[0] as Float64Array).subarray(0, 10))],
    ['a column that is a plain list', (_: StoredStroke, raw: StoredList) => (raw.columns[0] = Array.from(raw.columns[0] as Float64Array))],
    ['a column of a type never written', (_: StoredStroke, raw: StoredList) => (raw.columns[0] = new BigInt64Array(50))],
    ['a column that is a data view', (_: StoredStroke, raw: StoredList) => (raw.columns[0] = new DataView(new ArrayBuffer(50)))],
    ['keys that are no list', (_: StoredStroke, raw: StoredList) => ((raw as { keys: unknown }).keys = 'x,y')],
    ['no keys', (_: StoredStroke, raw: StoredList) => delete (raw as Partial<StoredList>).keys],
    ['a key that is a number', (_: StoredStroke, raw: StoredList) => (raw.keys[0] = 7)],
    ['a key named __proto__', (_: StoredStroke, raw: StoredList) => (raw.keys[0] = '__proto__')],
    ['a key twice', (_: StoredStroke, raw: StoredList) => (raw.keys[1] = raw.keys[0])],
    ['fewer choices than keys', (_: StoredStroke, raw: StoredList) => raw.choices.pop()],
    ['10^9 keys, columns, choices and flags claimed', (_: StoredStroke, raw: StoredList) => {
      raw.keys = claimingLength(1e9);
      raw.columns = claimingLength(1e9);
      raw.choices = claimingLength(1e9);
      raw.absent = claimingLength(1e9);
    }],
    ['a choice index past its choices', (_: StoredStroke, raw: StoredList) => ((raw.columns[4] as Int8Array)[3] = 5)],
    ['a negative choice index', (_: StoredStroke, raw: StoredList) => ((raw.columns[4] as Int8Array)[3] = -1)],
    ['a choice index between two', (_: StoredStroke, raw: StoredList) => (raw.columns[4] = Float32Array.from({ length: 50 }, () => 0.5))],
    ['choices that are no list', (_: StoredStroke, raw: StoredList) => (raw.choices[4] = 'pen')],
    ['a choice that is an object', (_: StoredStroke, raw: StoredList) => (raw.choices[4] = [{ pen: true }])],
    ['more choices than samples', (_: StoredStroke, raw: StoredList) => (raw.choices[4] = claimingLength(1e9))],
    ['absence flags of another length', (_: StoredStroke, raw: StoredList) => (raw.absent[0] = new Uint8Array(49))],
    ['absence flags of another type', (_: StoredStroke, raw: StoredList) => (raw.absent[0] = new Float64Array(50))],
    ['a list that is no record', (stroke: StoredStroke) => (stroke.lists.rawPoints = 5 as unknown as StoredList)],
    ['no lists', (stroke: StoredStroke) => delete (stroke as Partial<StoredStroke>).lists],
    ['fields that are no record', (stroke: StoredStroke) => (stroke.fields = [] as unknown as Record<string, unknown>)],
    ['an order that is no list', (stroke: StoredStroke) => (stroke.order = 'id' as unknown as unknown[])],
    ['an order of 10^9 fields claimed', (stroke: StoredStroke) => (stroke.order = claimingLength(1e9))],
    ['an order naming a field stored nowhere', (stroke: StoredStroke) => stroke.order.push('pressure')],
    ['an order naming a field of every object', (stroke: StoredStroke) => stroke.order.push('constructor')],
    ['an order naming __proto__', (stroke: StoredStroke) => {
      stroke.order.push('__proto__');
      Object.defineProperty(stroke.fields, '__proto__', { value: { polluted: true }, enumerable: true });
    }],
  ])('reads an entry with %s as damaged, without throwing', (_, change) => {
    const entry = damaged(change);
    expect(readsAsStroke(entry)).toBe(false);
    expect(unpackStroke(entry)).toBeNull();
    // Copied as the database and the worker copy it, it is no less damaged.
    expect(unpackStroke(structuredClone(entry))).toBeNull();
  });

  it('tells readable entries from unreadable ones as the board reads them', () => {
    const stroke = penStroke();
    expect(readsAsStroke(packStroke(stroke))).toBe(true);
    expect(readsAsStroke(structuredClone(packStroke(stroke)))).toBe(true);
    // Records stored as they are read back as records; anything else is dropped by the board.
    expect(readsAsStroke({ id: 'plain', points: [] })).toBe(true);
    for (const value of [null, undefined, 3, 'stroke', [stroke]]) expect(readsAsStroke(value)).toBe(false);
  });
});
