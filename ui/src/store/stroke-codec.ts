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
//
// A stored entry may be damaged. Unpacking checks every count, column, key,
// choice index and marker against what is actually stored before it builds
// anything, so a damaged entry (a length of 10^9 over a column of 30, say)
// reads as null, a stroke that could not be read, instead of throwing or
// running the page out of memory.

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

/** Whether `value` is a column this codec writes, named as the platform names it. */
const COLUMN_TYPES = new Set(['Float64Array', 'Float32Array', 'Int32Array', 'Int16Array', 'Int8Array', 'Uint16Array', 'Uint8Array']);
const typeName = (value: unknown): string => Object.prototype.toString.call(value).slice(8, -1);
const isColumn = (value: unknown): value is Column => ArrayBuffer.isView(value) && COLUMN_TYPES.has(typeName(value));
const isFlags = (value: unknown): value is Uint8Array => ArrayBuffer.isView(value) && typeName(value) === 'Uint8Array';
const hasOwn = (record: object, key: string): boolean => Object.prototype.hasOwnProperty.call(record, key);
/** A field name a sample or record can take without changing its prototype. */
const isFieldName = (value: unknown): value is string => typeof value === 'string' && value !== '__proto__';

/**
 * Whether a stored list can be unpacked as it claims: the counts agree with
 * each other and with the columns actually stored, and every index points
 * inside its list. Loops stop at the first fault, so a list that claims far
 * more than it holds costs no more than what it holds.
 */
function isReadableList(value: unknown): value is PackedList {
  if (!isPlainObject(value)) return false;
  const { keys, choices, columns, absent, length } = value;
  if (typeof length !== 'number' || !Number.isSafeInteger(length) || length < 0) return false;
  if (!Array.isArray(keys) || !Array.isArray(choices) || !Array.isArray(columns) || !Array.isArray(absent)) return false;
  const fields = keys.length;
  if (choices.length !== fields || columns.length !== fields || absent.length !== fields) return false;
  const seen = new Set<string>();
  for (let k = 0; k < fields; k++) {
    const key: unknown = keys[k];
    if (!isFieldName(key) || seen.has(key)) return false;
    seen.add(key);
    const column: unknown = columns[k];
    if (!isColumn(column) || column.length !== length) return false;
    const missing: unknown = absent[k];
    if (missing !== null && !(isFlags(missing) && missing.length === length)) return false;
    const known: unknown = choices[k];
    if (known === null) continue;
    // A list never has more distinct values than samples.
    if (!Array.isArray(known) || known.length > length) return false;
    for (let c = 0; c < known.length; c++) if (!isChoice(known[c])) return false;
    for (let i = 0; i < length; i++) {
      const index = column[i];
      if (!Number.isInteger(index) || index < 0 || index >= known.length) return false;
    }
  }
  return true;
}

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

/** Whether a stored value says it is packed (it may still be damaged). */
const claimsPacked = (value: unknown): value is Record<string, unknown> => isPlainObject(value) && value[PACKED] === 1;

/** Whether a value that claims to be packed holds every field its order names, each readable. */
function isReadablePacked(stored: Record<string, unknown>): stored is Record<string, unknown> & PackedStroke {
  const { order, fields, lists } = stored;
  if (!Array.isArray(order) || !isPlainObject(fields) || !isPlainObject(lists)) return false;
  for (let i = 0; i < order.length; i++) {
    const key: unknown = order[i];
    if (!isFieldName(key)) return false;
    if (hasOwn(lists, key) ? !isReadableList(lists[key]) : !hasOwn(fields, key)) return false;
  }
  return true;
}

/**
 * The stroke record a stored value holds; null for a packed entry that is
 * damaged. A value stored as it is comes back as it is (reading the board
 * drops what is no record).
 */
export function unpackStroke(stored: unknown): unknown {
  if (!claimsPacked(stored)) return stored;
  if (!isReadablePacked(stored)) return null;
  const stroke: Record<string, unknown> = {};
  for (const key of stored.order) stroke[key] = hasOwn(stored.lists, key) ? unpackList(stored.lists[key]) : stored.fields[key];
  return stroke;
}

/**
 * Whether a stored value reads back as a stroke record, without building it.
 * A save never deletes a stored value that does not: it only failed to read.
 */
export function readsAsStroke(stored: unknown): boolean {
  if (claimsPacked(stored)) return isReadablePacked(stored);
  return typeof stored === 'object' && stored !== null && !Array.isArray(stored);
}
