// Text import in a real browser: real files in the encodings Windows and
// Chinese editors write, decoded, wrapped with the browser's own text
// measuring, printed on pages and handed to a recording stand-in for the run.
import type { Browser, Page } from 'playwright-core';
import { PNG } from 'pngjs';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { launchChromium, serveSources } from './browser';
import { openModulePage } from './module-page';
import type { RecordingPlacer } from './recording-placer';

type Recorded = Pick<RecordingPlacer, 'events' | 'placements'>;
interface ImportOutcome extends Recorded {
  y: number;
}

const PAGE_WIDTH = 2400;
const PAGE_HEIGHT = 3394;
const MARGIN = 144;
const LINE_HEIGHT = 72;

let browser: Browser;
let server: { url: string; close(): Promise<void> };
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  browser = await launchChromium();
  server = await serveSources();
  page = await openModulePage(browser, server.url);
  page.on('pageerror', (error) => pageErrors.push(error.message));
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
});

function importText(bytes: Uint8Array, name: string): Promise<ImportOutcome> {
  return page.evaluate(
    async ({ bytes, name }) => {
      const { importTextFile } = (await window.quillexImport(
        '/src/import/text/import-text.ts',
      )) as typeof import('../src/import/text/import-text');
      const { createRecordingPlacer } = (await window.quillexImport(
        '/e2e/recording-placer.ts',
      )) as typeof import('./recording-placer');
      const placer = createRecordingPlacer();
      const y = await importTextFile(new File([new Uint8Array(bytes)], name, { type: 'text/plain' }), 10, placer);
      return { y, events: placer.events, placements: placer.placements };
    },
    { bytes: Array.from(bytes), name },
  );
}

/** Pixels of a placed page unlike a page printed in the browser with exactly these lines. */
function pixelsUnlike(png: string, lines: readonly string[]): Promise<number> {
  return page.evaluate(
    async ({ png, lines }) => {
      const { countPixelsUnlike } = (await window.quillexImport(
        '/e2e/text-page-diff.ts',
      )) as typeof import('./text-page-diff');
      return countPixelsUnlike(png, lines);
    },
    { png, lines },
  );
}

/** For each line slot of the page, whether any ink lies in it. */
function inkedLineSlots(base64: string): boolean[] {
  const png = PNG.sync.read(Buffer.from(base64, 'base64'));
  const inked = (y: number) => {
    for (let x = 0; x < png.width; x += 1) if (png.data[(y * png.width + x) * 4] < 128) return true;
    return false;
  };
  return Array.from({ length: 43 }, (_, slot) => {
    for (let y = MARGIN + slot * LINE_HEIGHT; y < MARGIN + (slot + 1) * LINE_HEIGHT; y += 1) if (inked(y)) return true;
    return false;
  });
}

const utf8 = (text: string) => new TextEncoder().encode(text);

describe('100 short lines', () => {
  // Lengths differ from line to line, so a line on the wrong page or slot shows.
  const lines = Array.from({ length: 100 }, (_, i) => `第 ${i + 1} 行 ${'='.repeat(((i + 1) * 7) % 40)}`);
  let outcome: ImportOutcome;
  beforeAll(async () => {
    outcome = await importText(utf8(lines.join('\n')), 'x.txt');
  });

  test('become three text items of one group, named and indexed by page, stacked from the given y', () => {
    const { placements } = outcome;
    expect(placements.map((p) => [p.name, p.type, p.groupIndex, p.pixelWidth, p.pixelHeight, p.blobType])).toEqual([
      ['x.txt · 1', 'text', 0, PAGE_WIDTH, PAGE_HEIGHT, 'image/png'],
      ['x.txt · 2', 'text', 1, PAGE_WIDTH, PAGE_HEIGHT, 'image/png'],
      ['x.txt · 3', 'text', 2, PAGE_WIDTH, PAGE_HEIGHT, 'image/png'],
    ]);
    expect(placements[0].groupId).toMatch(/\S/);
    expect(new Set(placements.map((p) => p.groupId)).size).toBe(1);
    expect(placements.map((p) => p.top)).toEqual([10, placements[0].next, placements[1].next]);
    expect(outcome.y).toBe(placements[2].next);
    expect(outcome.events).toEqual([
      { status: '正在导入 TXT · 1/3' }, { placed: 0 },
      { status: '正在导入 TXT · 2/3' }, { placed: 1 },
      { status: '正在导入 TXT · 3/3' }, { placed: 2 },
    ]);
  });

  test('fill 43, 43 and 14 line slots, inside the margins', () => {
    const slots = outcome.placements.map((p) => inkedLineSlots(p.png));
    expect(slots.map((page) => page.filter(Boolean).length)).toEqual([43, 43, 14]);
    expect(slots[2].slice(0, 14).every(Boolean)).toBe(true);
  });

  test('print lines 1–43, 44–86 and 87–100, line 44 at the top of page 2', async () => {
    const expectedPages = [lines.slice(0, 43), lines.slice(43, 86), lines.slice(86)];
    for (const [index, placed] of outcome.placements.entries()) {
      expect(await pixelsUnlike(placed.png, expectedPages[index])).toBe(0);
    }
    // The lines differ enough for a shifted page to show.
    expect(await pixelsUnlike(outcome.placements[1].png, lines.slice(42, 85))).toBeGreaterThan(1000);
  });
});

describe('encodings', () => {
  const bigEndian = (text: string) => {
    const bytes = [0xfe, 0xff];
    for (let i = 0; i < text.length; i += 1) bytes.push(text.charCodeAt(i) >> 8, text.charCodeAt(i) & 0xff);
    return Uint8Array.from(bytes);
  };
  test.each([
    ['UTF-16 big-endian with its mark', bigEndian('第一行 UTF-16\r\n第二行 😀'), ['第一行 UTF-16', '第二行 😀']],
    // 中文测试 in GBK, then a Windows line end and ASCII.
    ['GBK Chinese', Uint8Array.from([0xd6, 0xd0, 0xce, 0xc4, 0xb2, 0xe2, 0xca, 0xd4, 0x0d, 0x0a, 0x41, 0x42]), ['中文测试', 'AB']],
    ['UTF-8 with a mark', Uint8Array.from([0xef, 0xbb, 0xbf, ...utf8('你好，白板')]), ['你好，白板']],
  ])('%s prints the text itself', async (_name, bytes, lines) => {
    const outcome = await importText(bytes, 'encoded.txt');
    expect(outcome.placements.length).toBe(1);
    expect(await pixelsUnlike(outcome.placements[0].png, lines)).toBe(0);
  });
});

test('a long Chinese line wraps at the page width without losing a character', async () => {
  // 200 different characters; each is one em (44 px) wide, so 48 fill a 2112 px line.
  const characters = Array.from({ length: 200 }, (_, i) => String.fromCodePoint(0x4e00 + i * 37)).join('');
  const expectedLines = [0, 48, 96, 144, 192].map((start) => characters.slice(start, start + 48));
  expect(expectedLines.join('')).toBe(characters);
  // In the page font each line fits and would not fit with the next character.
  const fits = await page.evaluate(async (lines) => {
    const { TEXT_FONT } = (await window.quillexImport('/src/import/text/text-page.ts')) as typeof import('../src/import/text/text-page');
    const context = document.createElement('canvas').getContext('2d')!;
    context.font = TEXT_FONT;
    const width = (text: string) => context.measureText(text).width;
    return lines.map((line, i) => [width(line) <= 2112, i + 1 < lines.length ? width(line + lines[i + 1][0]) > 2112 : true]);
  }, expectedLines);
  expect(fits.flat().every(Boolean)).toBe(true);
  const outcome = await importText(utf8(characters), 'long.txt');
  expect(outcome.placements.length).toBe(1);
  expect(await pixelsUnlike(outcome.placements[0].png, expectedLines)).toBe(0);
  expect(inkedLineSlots(outcome.placements[0].png).filter(Boolean).length).toBe(5);
});

test('an empty file gives one blank white page', async () => {
  const outcome = await importText(new Uint8Array(), 'empty.txt');
  expect(outcome.placements.map((p) => [p.name, p.pixelWidth, p.pixelHeight])).toEqual([['empty.txt · 1', 2400, 3394]]);
  expect(outcome.events).toEqual([{ status: '正在导入 TXT · 1/1' }, { placed: 0 }]);
  const png = PNG.sync.read(Buffer.from(outcome.placements[0].png, 'base64'));
  expect(png.data.every((value) => value === 255)).toBe(true);
});

test('nothing escapes as an uncaught page error', () => {
  expect(pageErrors).toEqual([]);
});
