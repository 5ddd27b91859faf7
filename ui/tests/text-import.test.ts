// Plain-text import: decoding the file's bytes, wrapping lines to the page
// width, cutting them into pages and painting a page.
import { describe, expect, test } from 'vitest';
import { decodeTextBytes, decodeTextFile } from '../src/import/text/decode-text';
import { wrapTextLine } from '../src/import/text/wrap-text-line';
import { paginateText, textPageLines } from '../src/import/text/paginate-text';
import {
  TEXT_LINES_PER_PAGE,
  TEXT_LINE_WIDTH,
  paintTextPage,
  type TextPageContext,
} from '../src/import/text/text-page';

const utf8 = (text: string) => Array.from(new TextEncoder().encode(text));
/** UTF-16 code units of the text as bytes, low byte first or high byte first. */
function utf16(text: string, littleEndian: boolean): number[] {
  const out: number[] = [];
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    out.push(...(littleEndian ? [unit & 0xff, unit >> 8] : [unit >> 8, unit & 0xff]));
  }
  return out;
}

describe('decodeTextBytes', () => {
  // "中文" in GBK (and GB18030): D6 D0 CE C4. As UTF-8 those bytes are invalid.
  const gbkChinese = [0xd6, 0xd0, 0xce, 0xc4];
  test.each([
    ['UTF-8 without a mark', utf8('Hello 你好 😀\n第二行'), 'Hello 你好 😀\n第二行'],
    ['UTF-8 with a mark shows no stray character', [0xef, 0xbb, 0xbf, ...utf8('你好')], '你好'],
    ['only the first UTF-8 mark is a mark', [0xef, 0xbb, 0xbf, 0xef, 0xbb, 0xbf, ...utf8('a')], '\ufeffa'],
    ['UTF-16 LE after its mark', [0xff, 0xfe, ...utf16('Tab\t中文 😀', true)], 'Tab\t中文 😀'],
    ['UTF-16 BE after its mark', [0xfe, 0xff, ...utf16('Tab\t中文 😀', false)], 'Tab\t中文 😀'],
    ['UTF-16 BE with a final odd byte', [0xfe, 0xff, ...utf16('中', false), 0x41], '中\ufffd'],
    ['UTF-16 LE with a final odd byte', [0xff, 0xfe, ...utf16('中', true), 0x41], '中\ufffd'],
    ['a second UTF-16 mark stays text', [0xff, 0xfe, 0xff, 0xfe, ...utf16('a', true)], '\ufeffa'],
    ['a mark alone is an empty file', [0xfe, 0xff], ''],
    ['GBK Chinese', gbkChinese, '中文'],
    ['GBK mixed with ASCII', [...utf8('A:'), ...gbkChinese, 0x0d, 0x0a], 'A:中文\r\n'],
    // C3 A9 is "é" in UTF-8 and "茅" in GBK: the whole file falls back, not just the bad tail.
    ['invalid UTF-8 sends the whole file to GB18030', [0xc3, 0xa9, ...gbkChinese], '茅中文'],
    ['empty file', [], ''],
  ])('%s', (_name, bytes, text) => {
    expect(decodeTextBytes(new Uint8Array(bytes))).toBe(text);
  });

  test('a file, an array buffer and bytes read the same', async () => {
    const bytes = new Uint8Array([0xfe, 0xff, ...utf16('第一行\r\n第二行', false)]);
    const file = new File([bytes], 'notes.txt', { type: 'text/plain' });
    for (const source of [file, bytes.slice().buffer, bytes]) {
      expect(await decodeTextFile(source)).toBe('第一行\r\n第二行');
    }
  });
});

/** A fixed-width stand-in for the page font: every code point is 44 px wide, "W" 3000 px. */
function fixedMeasure(text: string): number {
  return Array.from(text).reduce((width, c) => width + (c === 'W' ? 3000 : 44), 0);
}

describe('wrapTextLine', () => {
  // 2112 / 44 = 48 characters fit a line exactly.
  const chinese = '汉字'.repeat(60); // 120 characters, 5280 px
  const word = 'a'.repeat(100);
  test.each([
    ['an empty line keeps its line', '', ['']],
    ['a line that fits stays whole', '你好，世界', ['你好，世界']],
    ['exactly at the limit still fits', 'x'.repeat(48), ['x'.repeat(48)]],
    ['Chinese wider than the line wraps', chinese, [chinese.slice(0, 48), chinese.slice(48, 96), chinese.slice(96)]],
    ['a long English word is cut at the limit', word, ['a'.repeat(48), 'a'.repeat(48), 'aaaa']],
    ['a tab indents by four spaces', '	缩进', ['    缩进']],
    ['tabs count as four spaces when wrapping', '	'.repeat(12) + 'ab', [' '.repeat(48), 'ab']],
    ['a character wider than the line stands alone', 'abWcd', ['ab', 'W', 'cd']],
    ['one character wider than the line, alone', 'W', ['W']],
    ['spaces alone are kept', '   ', ['   ']],
  ])('%s', (_name, line, pieces) => {
    expect(wrapTextLine(fixedMeasure, line, 2112)).toEqual(pieces);
  });

  test('no character is lost or added, and no piece is too wide', () => {
    const line = '第一段：The quick brown fox 跳过了 lazy dog。'.repeat(9);
    const pieces = wrapTextLine(fixedMeasure, line, 2112);
    expect(pieces.join('')).toBe(line);
    expect(pieces.length).toBe(Math.ceil(Array.from(line).length / 48));
    for (const piece of pieces) expect(fixedMeasure(piece)).toBeLessThanOrEqual(2112);
  });

  test('a surrogate pair is one character and is never split', () => {
    // Each emoji is two UTF-16 units but one 44 px character: 48 fit a line.
    const line = 'a' + '😀'.repeat(60);
    const pieces = wrapTextLine(fixedMeasure, line, 2112);
    expect(pieces).toEqual(['a' + '😀'.repeat(47), '😀'.repeat(13)]);
    expect(pieces.join('')).toBe(line);
  });
});

describe('paginateText', () => {
  const numbered = (count: number) => Array.from({ length: count }, (_, i) => `第${i + 1}行`);

  test('a line is 2112 px wide and a page holds 43 lines', () => {
    expect([TEXT_LINE_WIDTH, TEXT_LINES_PER_PAGE]).toEqual([2112, 43]);
  });

  test.each([
    ['100 short lines', numbered(100).join('\n'), [43, 43, 14]],
    ['exactly 43 lines', numbered(43).join('\n'), [43]],
    ['44 lines', numbered(44).join('\n'), [43, 1]],
    ['an empty file is one blank page', '', [1]],
    // 40 lines wrapping to 3 each (120 page lines) need three pages, not one.
    ['wrapped pieces count as lines', Array(40).fill('字'.repeat(100)).join('\n'), [43, 43, 34]],
  ])('%s', (_name, text, sizes) => {
    const pages = paginateText(fixedMeasure, text);
    expect(pages.map((page) => page.length)).toEqual(sizes);
    expect(pages.flat()).toEqual(textPageLines(fixedMeasure, text));
  });

  test('lines stay in order across pages', () => {
    const pages = paginateText(fixedMeasure, numbered(100).join('\n'));
    expect([pages[0][0], pages[0][42], pages[1][0], pages[2][13]]).toEqual(['第1行', '第43行', '第44行', '第100行']);
  });

  test.each([
    ['LF', 'a\nb\n\nc'],
    ['CR LF', 'a\r\nb\r\n\r\nc'],
    ['CR only', 'a\rb\r\rc'],
    ['mixed', 'a\r\nb\r\rc'],
  ])('%s line ends break lines alike', (_name, text) => {
    expect(textPageLines(fixedMeasure, text)).toEqual(['a', 'b', '', 'c']);
  });

  test('a long line wraps to the page width', () => {
    expect(textPageLines(fixedMeasure, 'x'.repeat(49) + '\n\t' + 'y')).toEqual(['x'.repeat(48), 'x', '    y']);
  });
});

describe('paintTextPage', () => {
  /** A stand-in 2D context that records each fill with the styles in force. */
  function recordingContext() {
    const calls: unknown[][] = [];
    const ctx = {
      fillStyle: '#000000' as unknown,
      font: '10px sans-serif',
      textAlign: 'start',
      textBaseline: 'alphabetic',
      fillRect(x: number, y: number, w: number, h: number) { calls.push(['fillRect', x, y, w, h, ctx.fillStyle]); },
      fillText(text: string, x: number, y: number) {
        calls.push(['fillText', text, x, y, ctx.fillStyle, ctx.font, ctx.textAlign, ctx.textBaseline]);
      },
    };
    return { ctx: ctx as unknown as TextPageContext, calls };
  }

  test('white paper first, then each line at the margin, 72 px apart, in ink', () => {
    const { ctx, calls } = recordingContext();
    paintTextPage(ctx, ['第一行', '', 'third']);
    const font = '44px "Microsoft YaHei", "Segoe UI", sans-serif';
    expect(calls).toEqual([
      ['fillRect', 0, 0, 2400, 3394, '#ffffff'],
      ['fillText', '第一行', 144, 144, '#202124', font, 'left', 'top'],
      ['fillText', '', 144, 216, '#202124', font, 'left', 'top'],
      ['fillText', 'third', 144, 288, '#202124', font, 'left', 'top'],
    ]);
  });

  test('the last line of a full page sits above the bottom margin', () => {
    const { ctx, calls } = recordingContext();
    paintTextPage(ctx, paginateText(fixedMeasure, 'x\n'.repeat(50))[0]);
    const last = calls[calls.length - 1];
    expect(calls.length).toBe(1 + 43);
    expect(last[3]).toBe(144 + 72 * 42);
    expect((last[3] as number) + 72).toBeLessThanOrEqual(3394 - 144);
  });

  test("an empty file's page is white paper with nothing visible on it", () => {
    const { ctx, calls } = recordingContext();
    paintTextPage(ctx, paginateText(fixedMeasure, '')[0]);
    expect(calls[0]).toEqual(['fillRect', 0, 0, 2400, 3394, '#ffffff']);
    expect(calls.slice(1).map((call) => call[1])).toEqual(['']);
  });
});
