// Brushes, brush profiles and ink modes: the names and numbers the controls
// and the stroke records use. The engine holds the same keys and numbers (a
// unit test checks that both agree); the labels people read are only here.

export type InkModeName = 'raw' | 'board' | 'smooth';

export interface StabilizerSettings {
  baseFrequency: number;
  speedFrequency: number;
  jitterDistance: number;
  maxLag: number;
}

export interface InkMode {
  name: InkModeName;
  label: string;
  stabilizerEnabled: boolean;
  /** Laid over the stabiliser's defaults (the "board" values). */
  stabilizerOptions: Partial<StabilizerSettings>;
}

export const STABILIZER_DEFAULTS: Readonly<StabilizerSettings> = {
  baseFrequency: 7,
  speedFrequency: 78,
  jitterDistance: 0.35,
  maxLag: 0.8,
};

export const DEFAULT_INK_MODE: InkModeName = 'smooth';

export const INK_MODES: Readonly<Record<InkModeName, InkMode>> = {
  raw: { name: 'raw', label: '原笔迹', stabilizerEnabled: false, stabilizerOptions: {} },
  board: { name: 'board', label: '板书', stabilizerEnabled: true, stabilizerOptions: {} },
  smooth: {
    name: 'smooth',
    label: '平滑',
    stabilizerEnabled: true,
    stabilizerOptions: { baseFrequency: 4.5, speedFrequency: 52, jitterDistance: 0.5, maxLag: 1.35 },
  },
};

/** Perfect-freehand outline settings per ink mode. */
export const MODE_CONFIG: Readonly<Record<InkModeName, { streamline: number; smoothing: number }>> = {
  raw: { streamline: 0, smoothing: 0.35 },
  board: { streamline: 0.35, smoothing: 0.5 },
  smooth: { streamline: 0.55, smoothing: 0.65 },
};

const hasOwn = (table: object, key: unknown): boolean =>
  typeof key === 'string' && Object.prototype.hasOwnProperty.call(table, key);

/** The mode of that name; an unknown name gives the "smooth" mode. */
export function getInkMode(name: unknown): InkMode {
  return hasOwn(INK_MODES, name) ? INK_MODES[name as InkModeName] : INK_MODES[DEFAULT_INK_MODE];
}

export type BrushKey = 'round' | 'fountain' | 'pencil' | 'marker';

export const BRUSHES: Readonly<Record<BrushKey, { label: string; description: string }>> = {
  round: { label: '板书笔', description: '圆润笔尖 · 压感书写' },
  fountain: { label: '钢笔', description: '椭圆笔尖 · 转向粗细变化' },
  pencil: { label: '铅笔', description: '石墨颗粒 · 倾斜铺色' },
  marker: { label: '荧光笔', description: '半透明高亮笔迹' },
};

export interface BrushProfile {
  nativeSizeMultiplier: number;
  perfectFreehandSizeMultiplier: number;
  perfectFreehandThinning: number;
}

export const BRUSH_PROFILES: Readonly<Record<'round' | 'fountain' | 'pencil', BrushProfile>> = {
  round: { nativeSizeMultiplier: 1, perfectFreehandSizeMultiplier: 0.97, perfectFreehandThinning: 0.52 },
  fountain: { nativeSizeMultiplier: 1, perfectFreehandSizeMultiplier: 1, perfectFreehandThinning: 0.52 },
  pencil: { nativeSizeMultiplier: 1, perfectFreehandSizeMultiplier: 1, perfectFreehandThinning: 0.52 },
};

/** Profile of a brush key, or of a stroke's brush; "round" where unknown. */
export function getBrushProfile(brushOrStroke: unknown): BrushProfile {
  const key =
    brushOrStroke !== null && typeof brushOrStroke === 'object'
      ? (brushOrStroke as { brush?: unknown }).brush
      : brushOrStroke;
  return hasOwn(BRUSH_PROFILES, key) ? BRUSH_PROFILES[key as 'round'] : BRUSH_PROFILES.round;
}

export function isBrushKey(key: unknown): key is BrushKey {
  return hasOwn(BRUSHES, key);
}

export const PERFECT_FREEHAND_RENDER_ENGINE = 'perfect-freehand-v1';
export const NATIVE_RENDER_ENGINE = 'native-v2';

export const GRAIN_TILE_SIZE = 24;
export const GRAPHITE_BASE_ALPHA = 0.16;
