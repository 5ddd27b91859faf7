// Paper colours and the canvas pattern used by PNG export and the recording scene.
import { describe, expect, test } from 'vitest';
import {
  OFFERED_PAPER_COLORS,
  PAPER_COLORS,
  PAPER_STYLES,
  getPaperColorEntry,
  normalizePaperColor,
} from '../src/model/paper';
import { drawPaperPattern, type PaperContext } from '../src/board/paper-pattern';

type Call = [string, ...unknown[]];

/** A stand-in for a 2D context that records what is drawn, with the styles in force. */
function recordingContext() {
  const calls: Call[] = [];
  const stack: [unknown, unknown, unknown][] = [];
  const ctx = {
    fillStyle: '#000000' as unknown,
    strokeStyle: '#000000' as unknown,
    lineWidth: 7,
    save() { stack.push([ctx.fillStyle, ctx.strokeStyle, ctx.lineWidth]); calls.push(['save']); },
    restore() {
      const top = stack.pop();
      if (top) [ctx.fillStyle, ctx.strokeStyle, ctx.lineWidth] = top as [unknown, unknown, number];
      calls.push(['restore']);
    },
    beginPath() { calls.push(['beginPath']); },
    moveTo(x: number, y: number) { calls.push(['moveTo', x, y]); },
    lineTo(x: number, y: number) { calls.push(['lineTo', x, y]); },
    arc(x: number, y: number, r: number, a0: number, a1: number) { calls.push(['arc', x, y, r, a0, a1]); },
    fill() { calls.push(['fill', ctx.fillStyle, ctx.lineWidth]); },
    stroke() { calls.push(['stroke', ctx.strokeStyle, ctx.lineWidth]); },
  };
  return { ctx: ctx as unknown as PaperContext, calls, state: ctx };
}

const named = (calls: Call[], name: string) => calls.filter((c) => c[0] === name);
const dots = (calls: Call[]) => named(calls, 'arc').map(([, x, y]) => [x, y]);
/** Line segments as [x1, y1, x2, y2], pairing each move with the line that follows it. */
function segments(calls: Call[]): number[][] {
  const out: number[][] = [];
  calls.forEach((c, i) => {
    if (c[0] === 'lineTo') out.push([...(calls[i - 1].slice(1) as number[]), ...(c.slice(1) as number[])]);
  });
  return out;
}

describe('colour table', () => {
  test('the popover offers nine colours in table order, without the older keys', () => {
    expect(OFFERED_PAPER_COLORS).toEqual(['white', 'sand', 'mint', 'chalkboard', 'green', 'blush', 'lavender', 'night', 'black']);
    expect(OFFERED_PAPER_COLORS.map((key) => PAPER_COLORS[key].label)).toEqual(
      ['纯白', '米黄', '薄荷绿', '墨绿黑板', '纯绿色', '浅粉', '浅紫', '夜蓝', '纯黑'],
    );
    expect(PAPER_COLORS.ivory).toEqual({ background: '#fffefb', pattern: '#d9d8d2' });
    expect(PAPER_COLORS.slate).toEqual({ background: '#30343a', pattern: '#525861' });
    expect(PAPER_COLORS.night).toEqual({ background: '#20283a', pattern: '#46516a', label: '夜蓝' });
  });

  test('paper styles and their labels', () => {
    expect(PAPER_STYLES.map((s) => [s.key, s.label])).toEqual([['dots', '点阵'], ['grid', '方格'], ['lines', '横线'], ['blank', '空白']]);
  });

  test.each([
    ['ivory', 'white'],
    ['sky', 'mint'],
    ['slate', 'chalkboard'],
    ['', 'white'],
    [undefined, 'white'],
    [null, 'white'],
    [42, 'white'],
    ['sand', 'sand'],
    ['tartan', 'tartan'],
    ['constructor', 'constructor'],
  ])('normalizePaperColor(%j) is %j', (key, expected) => {
    expect(normalizePaperColor(key)).toBe(expected);
  });

  test.each([
    ['ivory', 'white', '#fffefb'],
    ['night', 'ivory', '#20283a'],
    ['tartan', 'white', '#ffffff'],
    ['tartan', 'ivory', '#fffefb'],
    ['toString', 'white', '#ffffff'],
    [undefined, 'ivory', '#fffefb'],
  ] as const)('the entry of %j with fallback %s has background %s', (key, fallback, background) => {
    expect(getPaperColorEntry(key, fallback).background).toBe(background);
  });
});

describe('drawPaperPattern', () => {
  const page = { width: 1276, height: 2153.25 };

  test('dots on a rectangle start at the grid position before its left edge and stop before its edges', () => {
    const { ctx, calls } = recordingContext();
    drawPaperPattern(ctx, 'dots', '#bfd8c9', page, { x: 100, y: 0, width: 50, height: 50 });
    expect(dots(calls)).toEqual([[95, 47], [143, 47]]);
    expect(named(calls, 'arc').every(([, , , r, a0, a1]) => r === 1 && a0 === 0 && a1 === Math.PI * 2)).toBe(true);
    expect(named(calls, 'fill')).toEqual([['fill', '#bfd8c9', 1]]);
    expect(named(calls, 'stroke')).toEqual([]);
  });

  test('a tall dotted page is one path and one fill, every dot on the 47 + 48k lattice', () => {
    const { ctx, calls } = recordingContext();
    drawPaperPattern(ctx, 'dots', undefined, { width: 1276, height: 4000 });
    const all = dots(calls);
    expect(all).toHaveLength(26 * 83); // columns 47…1247 (1295 is past 1276), rows 47…3983
    expect(all[0]).toEqual([47, 47]);
    expect(all[all.length - 1]).toEqual([47 + 25 * 48, 47 + 82 * 48]);
    expect(named(calls, 'beginPath')).toHaveLength(1);
    expect(named(calls, 'fill')).toEqual([['fill', '#d9d8d2', 1]]);
    // Every circle starts its own sub-path on its rim, so no line joins two dots.
    const moves = named(calls, 'moveTo');
    expect(moves).toHaveLength(all.length);
    expect(moves[1]).toEqual(['moveTo', 96, 47]);
  });

  test('grid on a page 1276 wide: 19 vertical lines at 63…1215, full height', () => {
    const { ctx, calls } = recordingContext();
    drawPaperPattern(ctx, 'grid', '#d9dde3', { width: 1276, height: 1600 });
    const lines = segments(calls);
    const vertical = lines.filter(([x1, , x2]) => x1 === x2);
    const horizontal = lines.filter(([, y1, , y2]) => y1 === y2);
    expect(vertical.map(([x]) => x)).toEqual(Array.from({ length: 19 }, (_, k) => 63 + 64 * k));
    expect(vertical.every(([, y1, , y2]) => y1 === 0 && y2 === 1600)).toBe(true);
    expect(horizontal.map(([, y]) => y)).toEqual(Array.from({ length: 25 }, (_, k) => 63 + 64 * k)); // 1599 < 1600
    expect(horizontal.every(([x1, , x2]) => x1 === 0 && x2 === 1276)).toBe(true);
    expect(named(calls, 'stroke')).toEqual([['stroke', '#d9dde3', 1]]);
  });

  test('grid on a rectangle draws lines across the rectangle only, from the positions before its edges', () => {
    const { ctx, calls } = recordingContext();
    drawPaperPattern(ctx, 'grid', '#000', page, { x: 200, y: 300, width: 100, height: 60 });
    expect(segments(calls)).toEqual([
      [191, 300, 191, 360],
      [255, 300, 255, 360],
      [200, 255, 300, 255],
      [200, 319, 300, 319],
    ]);
  });

  test('ruled lines start at 64 and the rectangle is limited to the page', () => {
    const { ctx, calls } = recordingContext();
    drawPaperPattern(ctx, 'lines', '#000', { width: 500, height: 300 }, { x: -40, y: 100, width: 2000, height: 900 });
    expect(segments(calls)).toEqual([
      [0, 64, 500, 64],
      [0, 128, 500, 128],
      [0, 192, 500, 192],
      [0, 256, 500, 256],
    ]);
  });

  test('on a rectangle above the first position, that position is still drawn', () => {
    const { ctx, calls } = recordingContext();
    drawPaperPattern(ctx, 'lines', '#000', page, { x: 0, y: 0, width: 10, height: 65 });
    expect(segments(calls)).toEqual([[0, 64, 10, 64]]);
  });

  test.each(['blank', 'tartan', undefined])('style %j draws nothing', (style) => {
    const { ctx, calls } = recordingContext();
    drawPaperPattern(ctx, style, '#000', page);
    expect(calls.map((c) => c[0])).toEqual(['save', 'restore']);
  });

  test.each([
    ['to the right of the page', { x: 2000, y: 0, width: 100, height: 100 }],
    ['of no width', { x: 100, y: 100, width: 0, height: 100 }],
    ['with a broken field', { x: Number.NaN, y: 0, width: 100, height: 100 }],
  ])('a rectangle %s draws nothing', (_, rect) => {
    for (const style of ['dots', 'grid', 'lines']) {
      const { ctx, calls } = recordingContext();
      drawPaperPattern(ctx, style, '#000', page, rect);
      expect(calls.map((c) => c[0])).toEqual(['save', 'restore']);
    }
  });

  test('the caller’s drawing state comes back unchanged', () => {
    const { ctx, state } = recordingContext();
    drawPaperPattern(ctx, 'grid', '#123456', page);
    expect([state.fillStyle, state.strokeStyle, state.lineWidth]).toEqual(['#000000', '#000000', 7]);
  });
});
