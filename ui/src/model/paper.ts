// Paper colours and styles of a page, and how older colour keys are read.

export interface PaperColor {
  readonly background: string;
  readonly pattern: string;
  /** Swatch label in the canvas popover; older keys have none and are not offered. */
  readonly label?: string;
}

export type PaperStyle = 'dots' | 'grid' | 'lines' | 'blank';

export const PAPER_COLORS: Readonly<Record<string, PaperColor>> = Object.freeze({
  ivory: { background: '#fffefb', pattern: '#d9d8d2' },
  white: { background: '#ffffff', pattern: '#d9dde3', label: '纯白' },
  sand: { background: '#f6efdc', pattern: '#d9cda9', label: '米黄' },
  mint: { background: '#eaf4ee', pattern: '#bfd8c9', label: '薄荷绿' },
  sky: { background: '#eaf0f8', pattern: '#c4d2e3' },
  slate: { background: '#30343a', pattern: '#525861' },
  chalkboard: { background: '#1f4a3a', pattern: '#416a5a', label: '墨绿黑板' },
  green: { background: '#00ff00', pattern: '#00b800', label: '纯绿色' },
  blush: { background: '#f7e8e8', pattern: '#dfc5c6', label: '浅粉' },
  lavender: { background: '#f0ebf7', pattern: '#d1c6df', label: '浅紫' },
  night: { background: '#20283a', pattern: '#46516a', label: '夜蓝' },
  black: { background: '#000000', pattern: '#303030', label: '纯黑' },
});

/** Older colour keys, folded into the current ones when a page is loaded or shown. */
export const PAPER_COLOR_ALIASES: Readonly<Record<string, string>> = Object.freeze({
  ivory: 'white',
  sky: 'mint',
  slate: 'chalkboard',
});

/** The swatches of the popover, in table order: every key that has a label. */
export const OFFERED_PAPER_COLORS: readonly string[] = Object.freeze(
  Object.keys(PAPER_COLORS).filter((key) => PAPER_COLORS[key].label !== undefined),
);

export const PAPER_STYLES: readonly { readonly key: PaperStyle; readonly label: string }[] = Object.freeze([
  { key: 'dots', label: '点阵' },
  { key: 'grid', label: '方格' },
  { key: 'lines', label: '横线' },
  { key: 'blank', label: '空白' },
]);

// Own keys only: a stored key such as "constructor" must not find Object's members.
const has = (table: object, key: string): boolean => Object.prototype.hasOwnProperty.call(table, key);

/**
 * The colour key a page should use: older keys become their current ones, a
 * missing or empty key (or anything that is not a string) becomes "white", and
 * any other key stays as it is so that a newer board keeps its colour.
 */
export function normalizePaperColor(key: unknown): string {
  if (typeof key !== 'string' || key === '') return 'white';
  return has(PAPER_COLOR_ALIASES, key) ? PAPER_COLOR_ALIASES[key] : key;
}

/**
 * The table entry of a key as given (not normalised: "ivory" keeps its own
 * entry). Keys outside the table take the fallback: the screen uses "white",
 * export and recording use "ivory".
 */
export function getPaperColorEntry(key: unknown, fallback: 'white' | 'ivory'): PaperColor {
  return typeof key === 'string' && has(PAPER_COLORS, key) ? PAPER_COLORS[key] : PAPER_COLORS[fallback];
}

/** How a page's paper is shown: its style, its colour key and that key's entry. */
export interface ShownPaper {
  style: string;
  colorKey: string;
  color: PaperColor;
}

/**
 * The paper a page shows on screen, and therefore in its export: a style that
 * is not text shows as dots; older colour keys show as their current ones and
 * keys outside the table as white.
 */
export function getShownPaper(page: { paper?: unknown; background?: unknown }): ShownPaper {
  const colorKey = normalizePaperColor(page.background);
  return {
    style: typeof page.paper === 'string' ? page.paper : 'dots',
    colorKey,
    color: getPaperColorEntry(colorKey, 'white'),
  };
}
