// The stored form of a stroke record. A record holds a few hundred samples as
// small objects ({x, y, pressure, time, …}); copying that many objects in and
// out of the database and between the store's worker and the page is what
// made large boards slow to open. Stored, each list of samples becomes one
// typed array per field, the narrowest that holds its values exactly (tilts
// fit in bytes, pressures often in single floats): numbers as they are,
// texts and flags as indexes into the list's few distinct values, and for a
// field only some samples have, which ones lack it. Unpacking gives back a
// record equal to the one packed, field order and every number (-0 and NaN
// too) included; a list that cannot be given back exactly so is stored as it is.

/** Marks a packed record; no record of the board carries this field. */
const PACKED = 'quillexPackedStroke';

type Column = Float64Array | Float32Array | Int32Array | Int16Array | Int8Array | Uint16Array | Uint8Array;

interface PackedList {
  /** The samples' field names, in their order. */
  keys: string[];
  /** Per field: null for numbers, else the distinct values its column indexes. */
  choices: (unknown[] | null)[];
  /** Per field: one value per sample (a number, or an index into its choices). */
  columns: Column[];
  /** Per field: 1 for each sample that lacks it; null when every sample has it. */
  absent: (Uint8Array | null)[];
  length: number;
}

interface PackedStroke {
  [PACKED]: 1;
  /** The record's own field names in order; packed lists are found in `lists`. */
  order: string[];
  fields: Record<string, unknown>;
  lists: Record<string, PackedList>;
}

const isPlainObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value) && Object.getPrototypeOf(value) === Object.prototype;

/** Values kept as an index into the list's distinct values (compared with ===, so never numbers). */
const isChoice = (value: unknown): boolean => value === null || ['string', 'boolean', 'undefined'].includes(typeof value);

/** The field names of all samples in one order that each sample's own order follows; null when there is none. */
function fieldOrder(list: Record<string, unknown>[]): string[] | null {
  const keys: string[] = [];
  const known = new Set<string>();
  for (const sample of list) {
    let at = -1;
    for (const key of Object.keys(sample)) {
      if (!known.has(key)) {
        known.add(key);
        keys.push(key);
      }
      const position = keys.indexOf(key);
      if (position < at) return null;
      at = position;
    }
  }
  // Setting such a field on a new object would change its prototype instead.
  return known.has('__proto__') ? null : keys;
}

/** The narrowest typed array that gives every value back exactly (-0 and NaN included). */
function narrowest(values: number[]): Column {
  if (values.every((v) => Number.isInteger(v) && !Object.is(v, -0))) {
    const low = Math.min(...values);
    const high = Math.max(...values);
    if (low >= -128 && high <= 127) return Int8Array.from(values);
    if (low >= -32768 && high <= 32767) return Int16Array.from(values);
    if (low >= -2147483648 && high <= 2147483647) return Int32Array.from(values);
  }
  if (values.every((v) => Object.is(Math.fround(v), v) || Number.isNaN(v))) return Float32Array.from(values);
  return Float64Array.from(values);
}

/** The list packed, or null when it cannot be given back exactly. */
function packList(list: unknown[]): PackedList | null {
  if (!list.length || !list.every(isPlainObject)) return null;
  const samples = list as Record<string, unknown>[];
  const keys = fieldOrder(samples);
  if (!keys) return null;
  const packed: PackedList = { keys, choices: [], columns: [], absent: [], length: samples.length };
  for (const key of keys) {
    const present = samples.filter((sample) => key in sample);
    const numeric = present.every((sample) => typeof sample[key] === 'number');
    if (!numeric && !present.every((sample) => isChoice(sample[key]))) return null;
    const choices: unknown[] = [];
    const values = samples.map((sample) => {
      if (!(key in sample)) return 0;
      if (numeric) return sample[key] as number;
      const index = choices.indexOf(sample[key]);
      return index >= 0 ? index : choices.push(sample[key]) - 1;
    });
    packed.choices.push(numeric ? null : choices);
    packed.columns.push(narrowest(values));
    packed.absent.push(present.length < samples.length ? Uint8Array.from(samples, (sample) => (key in sample ? 0 : 1)) : null);
  }
  return packed;
}

type Build = (values: unknown[][], i: number) => Record<string, unknown>;

/**
 * The samples this version writes (stroke points, then raw pointer samples),
 * each built from one object literal: in the desktop host's older engine that
 * is several times quicker than growing an object field by field.
 */
const LAYOUTS = new Map<string, Build>([
  [
    JSON.stringify(['x', 'y', 'time', 'pressure', 'tiltX', 'tiltY', 'pointerType', 'velocity']),
    (v, i) => ({ x: v[0][i], y: v[1][i], time: v[2][i], pressure: v[3][i], tiltX: v[4][i], tiltY: v[5][i], pointerType: v[6][i], velocity: v[7][i] }),
  ],
  [
    JSON.stringify(['x', 'y', 'pressure', 'tiltX', 'tiltY', 'pointerType', 'time', 'phase']),
    (v, i) => ({ x: v[0][i], y: v[1][i], pressure: v[2][i], tiltX: v[3][i], tiltY: v[4][i], pointerType: v[5][i], time: v[6][i], phase: v[7][i] }),
  ],
]);

function unpackList(packed: PackedList): Record<string, unknown>[] {
  const { keys, choices, columns, absent, length } = packed;
  // Each field's values as one plain list, so the loop below reads every
  // field the same way whatever array it was stored in.
  const values = keys.map((_, k) => {
    const column = columns[k];
    const known = choices[k];
    const list: unknown[] = new Array(length);
    for (let i = 0; i < length; i++) list[i] = known ? known[column[i]] : column[i];
    return list;
  });
  const samples: Record<string, unknown>[] = new Array(length);
  const complete = absent.every((missing) => missing === null);
  const build = complete ? LAYOUTS.get(JSON.stringify(keys)) : undefined;
  if (build) {
    for (let i = 0; i < length; i++) samples[i] = build(values, i);
    return samples;
  }
  for (let i = 0; i < length; i++) {
    const sample: Record<string, unknown> = {};
    if (complete) for (let k = 0; k < keys.length; k++) sample[keys[k]] = values[k][i];
    else for (let k = 0; k < keys.length; k++) if (!absent[k]?.[i]) sample[keys[k]] = values[k][i];
    samples[i] = sample;
  }
  return samples;
}

/** The form in which a stroke record is stored: packed where that gives it back exactly, else itself. */
export function packStroke(stroke: unknown): unknown {
  if (!isPlainObject(stroke) || PACKED in stroke || Object.keys(stroke).includes('__proto__')) return stroke;
  const fields: Record<string, unknown> = {};
  const lists: Record<string, PackedList> = {};
  for (const [key, value] of Object.entries(stroke)) {
    const packed = Array.isArray(value) ? packList(value) : null;
    if (packed) lists[key] = packed;
    else fields[key] = value;
  }
  if (!Object.keys(lists).length) return stroke;
  return { [PACKED]: 1, order: Object.keys(stroke), fields, lists } satisfies PackedStroke;
}

function isPacked(value: unknown): value is PackedStroke {
  return isPlainObject(value) && value[PACKED] === 1 && Array.isArray(value.order);
}

/** The stroke record a stored value holds. */
export function unpackStroke(stored: unknown): unknown {
  if (!isPacked(stored)) return stored;
  const stroke: Record<string, unknown> = {};
  for (const key of stored.order) {
    const list = stored.lists[key];
    stroke[key] = list ? unpackList(list) : stored.fields[key];
  }
  return stroke;
}
