// The user's lasting choices that belong to no board: tool sizes, pen brush,
// output folders, recording quality, encoder preference and pen-only writing. They live in one
// small JSON record in local storage. Every loader reads the record on its
// own, so one damaged field never costs the user the others, and nothing
// here may throw: private mode, a full quota or a hand-edited record only
// fall back to defaults.

import {
  DEFAULT_TOOL_SIZES,
  PEN_BRUSHES,
  type PenBrush,
  clampSize,
  type ToolSizes,
} from '../tools/tool-sizes';

export { DEFAULT_TOOL_SIZES, MAX_TOOL_SIZE, MIN_TOOL_SIZE, PEN_BRUSHES, clampToolSize } from '../tools/tool-sizes';
export type { PenBrush, ToolSizes } from '../tools/tool-sizes';

export const PREFERENCES_KEY = 'quillex-preferences-v1';

export const HARDWARE_ENCODER_IDS = ['auto', 'nvidia', 'amd', 'intel', 'software'] as const;
export type HardwareEncoderPreference = (typeof HARDWARE_ENCODER_IDS)[number];

export type RecordingQuality = 'standard' | 'hd';

export interface OutputPaths {
  recording: string;
  export: string;
}

export interface PreferenceValues {
  toolSizes: ToolSizes;
  penBrush: string;
  outputPaths: OutputPaths;
  recordingQuality: string;
  hardwareEncoderPreference: string;
  hardwareEncodingEnabled?: boolean;
  /** Touch only scrolls and zooms; the pen (and the mouse) write. */
  penOnly: boolean;
}

type ReadableStorage = Pick<Storage, 'getItem'>;
type WritableStorage = Pick<Storage, 'setItem'>;

// Merely touching window.localStorage throws in some sandboxed or
// privacy-restricted pages, so even the lookup is guarded.
function defaultStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function isPlainRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// The stored record, or an empty one when it is missing, unreadable or not an object.
function readRecord(storage: ReadableStorage | null | undefined): Record<string, unknown> {
  try {
    const source = storage === undefined ? defaultStorage() : storage;
    if (!source) return {};
    const parsed: unknown = JSON.parse(source.getItem(PREFERENCES_KEY) ?? 'null');
    return isPlainRecord(parsed) ? parsed : {};
  } catch {
    return {};
  }
}


// A stored size as a number: numbers and numeric text count; null (what JSON
// makes of NaN), booleans and empty text do not.
function storedSize(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value);
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

/** Tool sizes: the defaults with the stored sizes laid over, each kept within range. */
export function loadPreferences(storage?: ReadableStorage | null): ToolSizes {
  const stored = readRecord(storage).toolSizes;
  const sizes: ToolSizes = { ...DEFAULT_TOOL_SIZES };
  if (!isPlainRecord(stored)) return sizes;
  for (const [key, value] of Object.entries(stored)) {
    const size = storedSize(value);
    if (size !== null) sizes[key] = clampSize(size);
  }
  return sizes;
}

/** The pen brush; anything else ever stored (such as the retired "pencil") gives "round". */
export function loadPenBrush(storage?: ReadableStorage | null): PenBrush {
  const brush = readRecord(storage).penBrush;
  return (PEN_BRUSHES as readonly unknown[]).includes(brush) ? (brush as PenBrush) : 'round';
}

/** The chosen recording and export folders; "" means none chosen yet. */
export function loadOutputPaths(storage?: ReadableStorage | null): OutputPaths {
  const stored = readRecord(storage).outputPaths;
  const paths = isPlainRecord(stored) ? stored : {};
  return {
    recording: typeof paths.recording === 'string' ? paths.recording : '',
    export: typeof paths.export === 'string' ? paths.export : '',
  };
}

export function loadRecordingQuality(storage?: ReadableStorage | null): RecordingQuality {
  return readRecord(storage).recordingQuality === 'hd' ? 'hd' : 'standard';
}

/**
 * A known encoder id as typed, case and spaces aside. An unknown value falls
 * back to "software" when hardware encoding was switched off (how earlier
 * versions stored the choice), otherwise to "auto".
 */
export function normalizeHardwareEncoderPreference(preference: unknown, enabled: unknown = true): HardwareEncoderPreference {
  const id = typeof preference === 'string' ? preference.trim().toLowerCase() : '';
  if ((HARDWARE_ENCODER_IDS as readonly string[]).includes(id)) return id as HardwareEncoderPreference;
  return enabled === false ? 'software' : 'auto';
}

export function loadHardwareEncoderPreference(storage?: ReadableStorage | null): HardwareEncoderPreference {
  const record = readRecord(storage);
  return normalizeHardwareEncoderPreference(record.hardwareEncoderPreference, record.hardwareEncodingEnabled);
}

/** Pen-only writing; a record from before the setting existed loads it as off. */
export function loadPenOnly(storage?: ReadableStorage | null): boolean {
  return readRecord(storage).penOnly === true;
}

/**
 * Writes the whole record afresh in one call. A refused write (quota,
 * private mode) is dropped: the values stay in effect for this session.
 */
export function savePreferences(values: PreferenceValues, storage?: WritableStorage | null): void {
  try {
    const target = storage === undefined ? defaultStorage() : storage;
    if (!target) return;
    // The flag keeps older versions, which only know it, on the same encoder
    // choice; when the caller has none it follows the preference.
    const hardwareEncodingEnabled =
      values.hardwareEncodingEnabled === undefined
        ? values.hardwareEncoderPreference !== 'software'
        : values.hardwareEncodingEnabled !== false;
    const record = {
      toolSizes: values.toolSizes,
      penBrush: values.penBrush,
      outputPaths: values.outputPaths,
      recordingQuality: values.recordingQuality,
      hardwareEncoderPreference: values.hardwareEncoderPreference,
      hardwareEncodingEnabled,
      penOnly: values.penOnly === true,
    };
    target.setItem(PREFERENCES_KEY, JSON.stringify(record));
  } catch {
    // Nothing to tell the user: the choice still holds until the app closes.
  }
}
