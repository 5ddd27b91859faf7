// Wrapping a large text in slices, with the page given its turn between
// them, must print exactly the pages that wrapping it in one go prints.
import { describe, expect, test } from 'vitest';
import { paginateText } from '../src/import/text/paginate-text';
import { MAX_TEXT_PAGES, TEXT_TOO_LONG_MESSAGE, paginateTextInSlices } from '../src/import/text/paginate-text-in-slices';

/**
 * Widths in the manner of a real font: Latin narrow, CJK full, emoji a bit
 * wider, half of a surrogate pair drawn as a wide box, "W" wider than a whole
 * line, and "AV" kerned tighter than its parts, so a longer text is not
 * simply the sum of its characters.
 */
function fontLikeMeasure(text: string): number {
  let width = 0;
  for (const character of text) {
    const code = character.codePointAt(0)!;
    if (character === 'W') width += 3000;
    else if (code >= 0xd800 && code <= 0xdfff) width += 100;
    else if (code > 0xffff) width += 60;
    else if (code > 0x2e80) width += 44;
    else width += character === ' ' ? 11 : 23;
  }
  return width - 9 * (text.split('AV').length - 1);
}

const longMixedLine =
  '\t缩进的第一段：The quick brown fox 跳过了 lazy dog 😀😀。AVAVAV '.repeat(80) + 'W' + '汉字'.repeat(300) + '😀';

describe('paginateTextInSlices', () => {
  test.each([
    ['an empty file', ''],
    ['100 short lines', Array.from({ length: 100 }, (_, i) => `line ${i + 1}`).join('\n')],
    ['mixed line ends and blank lines', 'a\r\nb\r\rc\n\n\tindent\r'],
    ['one long mixed line', longMixedLine],
    ['long lines among short ones', ['short', longMixedLine, '', longMixedLine.slice(3, 2500), 'end'].join('\r\n')],
    ['emoji only', '😀'.repeat(3000)],
  ])('%s: the same pages for every chunk length', async (_name, text) => {
    const expected = paginateText(fontLikeMeasure, text);
    for (const chunkLength of [1, 2, 3, 7, 64, 4096]) {
      const pages = await paginateTextInSlices(fontLikeMeasure, text, { chunkLength, sliceMs: 0, yieldToPage: async () => {} });
      expect(pages).toEqual(expected);
    }
  });

  test('gives the page a turn after each slice of work, and only then', async () => {
    let turns = 0;
    const yieldToPage = async () => {
      turns += 1;
    };
    const text = Array(10).fill(longMixedLine).join('\n');
    await paginateTextInSlices(fontLikeMeasure, text, { chunkLength: 512, sliceMs: 0, yieldToPage });
    // Every chunk of a long line and every line end is a point to yield at.
    expect(turns).toBeGreaterThanOrEqual(10 * Math.floor(longMixedLine.length / 512));
    turns = 0;
    await paginateTextInSlices(fontLikeMeasure, text, { chunkLength: 512, sliceMs: 60_000, yieldToPage });
    expect(turns).toBe(0);
  });

  test('yields through a real macrotask by default', async () => {
    let timerRan = false;
    setTimeout(() => {
      timerRan = true;
    }, 0);
    await paginateTextInSlices(fontLikeMeasure, longMixedLine, { chunkLength: 64, sliceMs: 0 });
    expect(timerRan).toBe(true);
  });

  test(`takes at most ${MAX_TEXT_PAGES} pages and stops wrapping as soon as a text is longer`, async () => {
    const quick = { sliceMs: 60_000, yieldToPage: async () => {} };
    const lines = (count: number) => Array.from({ length: count }, (_, i) => `第 ${i + 1} 行`).join('\n');
    expect(await paginateTextInSlices(fontLikeMeasure, lines(MAX_TEXT_PAGES * 43), quick)).toHaveLength(MAX_TEXT_PAGES);
    await expect(paginateTextInSlices(fontLikeMeasure, lines(MAX_TEXT_PAGES * 43 + 1), quick)).rejects.toThrow(TEXT_TOO_LONG_MESSAGE);
    // A 20 MB file is refused after wrapping little more than the pages allowed.
    let measured = 0;
    const counting = (text: string) => {
      measured += 1;
      return fontLikeMeasure(text);
    };
    await expect(paginateTextInSlices(counting, '汉字和 letters 混排的一行。'.repeat(1_000_000), quick)).rejects.toThrow(TEXT_TOO_LONG_MESSAGE);
    // About one measure per character wrapped: far fewer than the 18 million characters of the file.
    expect(measured).toBeLessThan(MAX_TEXT_PAGES * 43 * 100);
  });
});
