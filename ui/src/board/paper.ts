// Paper colours and patterns. The screen paints the paper with style rules;
// PNG export and the recording scene draw the same paper onto a canvas with
// `drawPaperPattern`, in page units.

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

/** The subset of a 2D context the pattern needs, so offscreen contexts work too. */
export type PaperContext = Pick<
  CanvasRenderingContext2D,
  'save' | 'restore' | 'beginPath' | 'moveTo' | 'lineTo' | 'arc' | 'fill' | 'stroke' | 'fillStyle' | 'strokeStyle' | 'lineWidth'
>;

export interface PaperRect { x: number; y: number; width: number; height: number }

/** The last grid position (first + k·step, k ≥ 0) at or before `edge`. */
const firstPosition = (first: number, step: number, edge: number): number =>
  first + Math.max(0, Math.floor((edge - first) / step)) * step;

/**
 * Draws the paper pattern of `style` in page units over the page, or over the
 * part of `rect` that lies on the page. Elements start at the last grid
 * position at or before the area's left and top edges and stop before its
 * right and bottom edges; nothing is clipped. Each kind of element goes into
 * one path, so a tall dotted page costs one fill rather than thousands.
 */
export function drawPaperPattern(
  ctx: PaperContext,
  style: unknown,
  patternColor = '#d9d8d2',
  page: { width: number; height: number },
  rect?: PaperRect,
): void {
  ctx.save();
  ctx.strokeStyle = patternColor;
  ctx.fillStyle = patternColor;
  ctx.lineWidth = 1;

  const left = rect ? Math.max(0, rect.x) : 0;
  const top = rect ? Math.max(0, rect.y) : 0;
  const right = rect ? Math.min(page.width, rect.x + rect.width) : page.width;
  const bottom = rect ? Math.min(page.height, rect.y + rect.height) : page.height;
  // An empty or broken area draws nothing (a backwards line would still show).
  const drawable = [left, top, right, bottom].every(Number.isFinite) && right > left && bottom > top;

  if (drawable && style === 'dots') {
    const x0 = firstPosition(47, 48, left);
    const y0 = firstPosition(47, 48, top);
    if (x0 < right && y0 < bottom) {
      ctx.beginPath();
      for (let y = y0; y < bottom; y += 48) {
        for (let x = x0; x < right; x += 48) {
          // Each dot is its own sub-path; without the move the arcs would be joined.
          ctx.moveTo(x + 1, y);
          ctx.arc(x, y, 1, 0, Math.PI * 2);
        }
      }
      ctx.fill();
    }
  } else if (drawable && style === 'grid') {
    ctx.beginPath();
    for (let x = firstPosition(63, 64, left); x < right; x += 64) {
      ctx.moveTo(x, top);
      ctx.lineTo(x, bottom);
    }
    for (let y = firstPosition(63, 64, top); y < bottom; y += 64) {
      ctx.moveTo(left, y);
      ctx.lineTo(right, y);
    }
    ctx.stroke();
  } else if (drawable && style === 'lines') {
    ctx.beginPath();
    for (let y = firstPosition(64, 64, top); y < bottom; y += 64) {
      ctx.moveTo(left, y);
      ctx.lineTo(right, y);
    }
    ctx.stroke();
  }

  ctx.restore();
}
