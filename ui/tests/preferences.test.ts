// The preferences record: defaults, field-by-field recovery from damaged
// records, clamped sizes, and storage that refuses to read or write.
import { afterEach, describe, expect, test, vi } from 'vitest';
import {
  clampToolSize,
  loadHardwareEncoderPreference,
  loadOutputPaths,
  loadPenBrush,
  loadPenOnly,
  loadPreferences,
  loadRecordingQuality,
  normalizeHardwareEncoderPreference,
  PREFERENCES_KEY,
  savePreferences,
  type PreferenceValues,
} from '../src/shell/preferences';

/** A small stand-in for local storage that records every write. */
class MemoryStorage {
  readonly items = new Map<string, string>();
  readonly writes: Array<[string, string]> = [];
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.writes.push([key, value]);
    this.items.set(key, String(value));
  }
}

function storing(record: unknown): MemoryStorage {
  const storage = new MemoryStorage();
  storage.items.set(PREFERENCES_KEY, typeof record === 'string' ? record : JSON.stringify(record));
  return storage;
}

function loadAll(storage?: Pick<Storage, 'getItem'> | null) {
  return {
    sizes: loadPreferences(storage),
    brush: loadPenBrush(storage),
    paths: loadOutputPaths(storage),
    quality: loadRecordingQuality(storage),
    encoder: loadHardwareEncoderPreference(storage),
    penOnly: loadPenOnly(storage),
  };
}

const DEFAULTS = {
  sizes: { pen: 2, marker: 8, shape: 2, eraser: 24 },
  brush: 'round',
  paths: { recording: '', export: '' },
  quality: 'standard',
  encoder: 'auto',
  penOnly: false,
};

const DEFAULTS_FOR_SAVE: PreferenceValues = {
  toolSizes: DEFAULTS.sizes,
  penBrush: 'round',
  outputPaths: DEFAULTS.paths,
  recordingQuality: 'standard',
  hardwareEncoderPreference: 'auto',
  penOnly: false,
};

const throwingStorage = {
  getItem(): string | null {
    throw new DOMException('denied', 'SecurityError');
  },
  setItem(): void {
    throw new DOMException('full', 'QuotaExceededError');
  },
};

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('loading', () => {
  test.each([
    ['no record at all', new MemoryStorage()],
    ['unparsable JSON', storing('{"toolSizes": {"pen": 5')],
    ['a record that is not an object', storing([1, 2, 3])],
    ['a record that is null', storing('null')],
    ['a storage that throws on read', throwingStorage],
    ['no storage', null],
  ])('%s: every field at its default', (_name, storage) => {
    expect(loadAll(storage)).toEqual(DEFAULTS);
  });

  test('a complete record written by this version loads back unchanged', () => {
    const storage = storing({
      toolSizes: { pen: 5, marker: 12, shape: 3, eraser: 18 },
      penBrush: 'fountain',
      outputPaths: { recording: 'D:\\录屏', export: '/home/me/导出' },
      recordingQuality: 'hd',
      hardwareEncoderPreference: 'nvidia',
      hardwareEncodingEnabled: true,
      penOnly: true,
    });
    expect(loadAll(storage)).toEqual({
      sizes: { pen: 5, marker: 12, shape: 3, eraser: 18 },
      brush: 'fountain',
      paths: { recording: 'D:\\录屏', export: '/home/me/导出' },
      quality: 'hd',
      encoder: 'nvidia',
      penOnly: true,
    });
  });

  test('wrong types load field by field; the sound fields survive', () => {
    const storage = storing({
      toolSizes: { pen: 6 },
      penBrush: 'pencil',
      outputPaths: { recording: 'C:\\videos', export: 42 },
      recordingQuality: 'ultra',
      hardwareEncoderPreference: ['amd'],
      penOnly: 'true',
    });
    expect(loadAll(storage)).toEqual({
      sizes: { pen: 6, marker: 8, shape: 2, eraser: 24 },
      brush: 'round',
      paths: { recording: 'C:\\videos', export: '' },
      quality: 'standard',
      encoder: 'auto',
      penOnly: false,
    });
  });

  test.each([
    ['round', 'round'],
    ['fountain', 'fountain'],
    ['marker', 'marker'],
    ['pencil', 'round'],
    ['Marker', 'round'],
    [7, 'round'],
    [null, 'round'],
  ])('pen brush %j loads as %s', (penBrush, expected) => {
    expect(loadPenBrush(storing({ penBrush }))).toBe(expected);
  });

  test.each([
    [null, 'standard'],
    ['hd', 'hd'],
    ['HD', 'standard'],
    ['ultra', 'standard'],
    [1, 'standard'],
  ])('recording quality %j loads as %s', (recordingQuality, expected) => {
    expect(loadRecordingQuality(storing({ recordingQuality }))).toBe(expected);
  });

  test.each([
    ['not an object', 'C:\\out', { recording: '', export: '' }],
    ['a list', ['a', 'b'], { recording: '', export: '' }],
    ['fields of other types', { recording: null, export: { path: 'x' } }, { recording: '', export: '' }],
    ['one good field', { export: 'E:\\pdf' }, { recording: '', export: 'E:\\pdf' }],
  ])('output paths: %s', (_name, outputPaths, expected) => {
    expect(loadOutputPaths(storing({ outputPaths }))).toEqual(expected);
  });
});

describe('tool sizes', () => {
  test('out-of-range and fractional sizes are clamped to 1–24 and rounded', () => {
    const sizes = loadPreferences(storing({ toolSizes: { pen: 0, marker: 99, shape: 3.5, eraser: -4 } }));
    expect(sizes).toEqual({ pen: 1, marker: 24, shape: 4, eraser: 1 });
  });

  test('unusable sizes fall back to each tool’s own default', () => {
    const sizes = loadPreferences(storing({ toolSizes: { pen: null, marker: 'thick', shape: true, eraser: {} } }));
    expect(sizes).toEqual({ pen: 2, marker: 8, shape: 2, eraser: 24 });
  });

  test('numeric text counts as its number', () => {
    expect(loadPreferences(storing({ toolSizes: { pen: '7', eraser: ' 30 ' } }))).toMatchObject({ pen: 7, eraser: 24 });
  });

  test('sizes of other tools are kept when usable, in range; others are dropped', () => {
    const record = '{"toolSizes": {"select": 40, "highlighter": 3.4, "lasso": "x", "__proto__": 5}}';
    const sizes = loadPreferences(storing(record));
    expect(sizes).toEqual({ pen: 2, marker: 8, shape: 2, eraser: 24, select: 24, highlighter: 3 });
    expect(Object.getPrototypeOf(sizes)).toBe(Object.prototype);
  });

  test('a list instead of a record of sizes gives the defaults', () => {
    expect(loadPreferences(storing({ toolSizes: [9, 9, 9] }))).toEqual(DEFAULTS.sizes);
  });

  test('loading never hands out the shared defaults object', () => {
    const sizes = loadPreferences(new MemoryStorage());
    sizes.pen = 20;
    expect(loadPreferences(new MemoryStorage()).pen).toBe(2);
  });

  test.each([
    [5, 5],
    [5.5, 6],
    [0, 1],
    [-3, 1],
    [0.4, 1],
    [25, 24],
    [Number.POSITIVE_INFINITY, 24],
    [Number.NaN, 1],
    ['12', 12],
    ['wide', 1],
    [undefined, 1],
    [null, 1],
  ])('clampToolSize(%j) is %s', (value, expected) => {
    expect(clampToolSize(value)).toBe(expected);
  });
});

describe('hardware encoder preference', () => {
  test.each([
    ['auto', true, 'auto'],
    ['  Intel ', true, 'intel'],
    ['NVIDIA', false, 'nvidia'],
    ['software', true, 'software'],
    ['qsv', true, 'auto'],
    ['qsv', false, 'software'],
    [undefined, false, 'software'],
    [undefined, 0, 'auto'],
    [undefined, undefined, 'auto'],
    [42, true, 'auto'],
  ])('%j with the flag %j gives %s', (preference, enabled, expected) => {
    expect(normalizeHardwareEncoderPreference(preference, enabled)).toBe(expected);
  });

  test('the flag defaults to on', () => {
    expect(normalizeHardwareEncoderPreference('vaapi')).toBe('auto');
  });

  test('a record from an earlier version with hardware encoding off loads as software', () => {
    expect(loadHardwareEncoderPreference(storing({ hardwareEncodingEnabled: false }))).toBe('software');
    expect(loadHardwareEncoderPreference(storing({ hardwareEncoderPreference: 'amd', hardwareEncodingEnabled: false }))).toBe('amd');
  });
});

describe('saving', () => {
  const values: PreferenceValues = {
    toolSizes: { pen: 3, marker: 10, shape: 2, eraser: 20, select: 4 },
    penBrush: 'marker',
    outputPaths: { recording: 'V:\\rec', export: '' },
    recordingQuality: 'hd',
    hardwareEncoderPreference: 'intel',
    hardwareEncodingEnabled: true,
    penOnly: true,
  };

  test('writes the whole record once, fields in their fixed order, and it loads back', () => {
    const storage = new MemoryStorage();
    savePreferences(values, storage);
    expect(storage.writes).toHaveLength(1);
    const [key, text] = storage.writes[0];
    expect(key).toBe('quillex-preferences-v1');
    expect(Object.keys(JSON.parse(text))).toEqual([
      'toolSizes',
      'penBrush',
      'outputPaths',
      'recordingQuality',
      'hardwareEncoderPreference',
      'hardwareEncodingEnabled',
      'penOnly',
    ]);
    expect(loadAll(storage)).toEqual({
      sizes: values.toolSizes,
      brush: 'marker',
      paths: values.outputPaths,
      quality: 'hd',
      encoder: 'intel',
      penOnly: true,
    });
  });

  test('fields of other versions are not carried over', () => {
    const storage = storing({ penBrush: 'fountain', theme: 'dark', toolSizes: { pen: 9 } });
    savePreferences(values, storage);
    expect(JSON.parse(storage.getItem(PREFERENCES_KEY) ?? '')).not.toHaveProperty('theme');
  });

  test.each([
    ['set on', { hardwareEncodingEnabled: true }, true],
    ['set off', { hardwareEncodingEnabled: false }, false],
    ['absent with a hardware preference', { hardwareEncodingEnabled: undefined }, true],
    ['absent with the software preference', { hardwareEncodingEnabled: undefined, hardwareEncoderPreference: 'software' }, false],
  ])('the older encoder flag: %s', (_name, override, expected) => {
    const storage = new MemoryStorage();
    savePreferences({ ...values, ...override }, storage);
    expect(JSON.parse(storage.getItem(PREFERENCES_KEY) ?? '').hardwareEncodingEnabled).toBe(expected);
  });

  test('a refused write is dropped quietly', () => {
    expect(() => savePreferences(values, throwingStorage)).not.toThrow();
    expect(() => savePreferences(values, null)).not.toThrow();
  });
});

describe('the page’s own local storage', () => {
  test('is used when no storage is given', () => {
    const storage = storing({ penBrush: 'fountain' });
    vi.stubGlobal('localStorage', storage);
    expect(loadPenBrush()).toBe('fountain');
    savePreferences({ ...DEFAULTS_FOR_SAVE, penBrush: 'marker' });
    expect(loadPenBrush()).toBe('marker');
  });

  test('a page where touching local storage throws still loads defaults and saves nothing', () => {
    const descriptor = Object.getOwnPropertyDescriptor(globalThis, 'localStorage');
    Object.defineProperty(globalThis, 'localStorage', {
      configurable: true,
      get() {
        throw new DOMException('blocked', 'SecurityError');
      },
    });
    try {
      expect(loadAll()).toEqual(DEFAULTS);
      expect(() => savePreferences(DEFAULTS_FOR_SAVE)).not.toThrow();
    } finally {
      if (descriptor) Object.defineProperty(globalThis, 'localStorage', descriptor);
      else delete (globalThis as { localStorage?: unknown }).localStorage;
    }
  });
});
