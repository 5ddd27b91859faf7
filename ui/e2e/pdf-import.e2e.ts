// The PDF importer in headless Chromium: generated PDFs rendered by pdf.js
// and its real worker, each page handed to a placer that records what it
// gets, so every call, raster and pixel can be checked. The import run that
// stores and shows the pages is tested on the board (pdf-import-run.e2e.ts).
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, serveSources } from './browser';
import {
  A4,
  MARK_RGB,
  damagePdfPage,
  encryptPdf,
  makeEmptyPdf,
  makeNotPdf,
  makePdf,
  makeUniformPdf,
  markRect,
  truncatePdf,
  type MarkRect,
} from './fixtures/make-pdf';

import type { PlacedBlob } from '../src/import/page-placer';

type ImportModule = typeof import('../src/import/pdf/import-pdf-file');
type LibraryModule = typeof import('../src/import/pdf/pdf-library');
type RenderModule = typeof import('../src/import/pdf/render-pdf-page');

interface TestWindow {
  pdfImport: ImportModule;
  pdfLibrary: LibraryModule;
  pdfRender: RenderModule;
  /** Every canvas the page made, to see which rasters are still alive. */
  madeCanvases: HTMLCanvasElement[];
}

/** What the recording placer saw of one page. */
interface Placement {
  name: string;
  type: string;
  groupId: string;
  groupIndex: number;
  top: number;
  pixelWidth: number;
  pixelHeight: number;
  blobType: string;
  /** The PNG's own size. */
  decodedWidth: number;
  decodedHeight: number;
  /** RGB at the centre of this page's mark, and at the centre of the next page's mark slot. */
  markPixel: number[];
  otherSlotPixel: number[];
  /** Canvases larger than 1 × 1 while the page was being placed. */
  liveRasters: number;
  /** The y the placer answered. */
  answer: number;
}

interface RunResult {
  events: string[];
  placements: Placement[];
  y?: number;
  error?: string;
  liveRastersAfter: number;
}

let browser: Browser;
let server: { url: string; close(): Promise<void> };
let page: Page;
const openWorkers = new Set<string>();
const startedWorkers: string[] = [];
const consoleTexts: string[] = [];

beforeAll(async () => {
  browser = await launchChromium();
  server = await serveSources();
  page = await browser.newPage();
  page.on('worker', (worker) => {
    // The page-raster encoder is a worker of the board's own that stays for the next page.
    if (/png-encoder/.test(worker.url())) return;
    startedWorkers.push(worker.url());
    openWorkers.add(worker.url());
    worker.on('close', () => openWorkers.delete(worker.url()));
  });
  page.on('console', (message) => consoleTexts.push(message.text()));
  // A blank page: the board itself would start workers and canvases of its own.
  await page.goto(new URL('e2e/fixtures/blank.html', server.url).href);
  await page.evaluate(() => {
    const made: HTMLCanvasElement[] = [];
    (window as unknown as TestWindow).madeCanvases = made;
    const create = document.createElement.bind(document);
    document.createElement = ((name: string, options?: ElementCreationOptions) => {
      const element = create(name, options);
      if (element instanceof HTMLCanvasElement) made.push(element);
      return element;
    }) as typeof document.createElement;
  });
  await page.addScriptTag({
    type: 'module',
    content: `
      import * as pdfImport from '/src/import/pdf/import-pdf-file.ts';
      import * as pdfLibrary from '/src/import/pdf/pdf-library.ts';
      import * as pdfRender from '/src/import/pdf/render-pdf-page.ts';
      Object.assign(window, { pdfImport, pdfLibrary, pdfRender });`,
  });
  await page.waitForFunction(() => 'pdfImport' in window);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

/** Imports the bytes as `name` from y = 42 with a placer that records every call and answers top + height / 8 + 32. */
async function runImport(bytes: Uint8Array, name = 'file.pdf', marks: MarkRect[] = []): Promise<RunResult> {
  return page.evaluate(
    async ({ bytes, name, marks }) => {
      const test = window as unknown as TestWindow;
      const live = () => test.madeCanvases.filter((canvas) => canvas.width * canvas.height > 1).length;
      const pixelAt = (bitmap: ImageBitmap, fx: number, fy: number) => {
        const probe = document.createElement('canvas');
        probe.width = 1;
        probe.height = 1;
        const context = probe.getContext('2d')!;
        context.drawImage(bitmap, Math.floor(fx * bitmap.width), Math.floor(fy * bitmap.height), 1, 1, 0, 0, 1, 1);
        return Array.from(context.getImageData(0, 0, 1, 1).data.slice(0, 3));
      };
      const events: string[] = [];
      const placements: Placement[] = [];
      const placer = {
        async appendImportedBlob(item: PlacedBlob) {
          const liveRasters = live();
          events.push(`place ${item.groupIndex}`);
          const bitmap = await createImageBitmap(item.blob);
          const mark = marks[item.groupIndex];
          const other = marks[(item.groupIndex + 1) % marks.length];
          const centre = (rect: MarkRect) => [(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2] as const;
          const answer = item.top + item.pixelHeight / 8 + 32;
          placements.push({
            name: item.name,
            type: item.type,
            groupId: item.groupId,
            groupIndex: item.groupIndex,
            top: item.top,
            pixelWidth: item.pixelWidth,
            pixelHeight: item.pixelHeight,
            blobType: item.blob.type,
            decodedWidth: bitmap.width,
            decodedHeight: bitmap.height,
            markPixel: mark ? pixelAt(bitmap, ...centre(mark)) : [],
            otherSlotPixel: other ? pixelAt(bitmap, ...centre(other)) : [],
            liveRasters,
            answer,
          });
          bitmap.close();
          return answer;
        },
        setImportStatus(text: string) {
          events.push(text);
        },
        signal: new AbortController().signal,
      };
      const file = new File([new Uint8Array(bytes)], name, { type: 'application/pdf' });
      try {
        const y = await test.pdfImport.importPdfFile(file, 42, placer);
        return { events, placements, y, liveRastersAfter: live() };
      } catch (error) {
        return { events, placements, error: error instanceof Error ? error.message : `not an Error: ${String(error)}`, liveRastersAfter: live() };
      }
    },
    { bytes: Array.from(bytes), name, marks },
  );
}

const WHITE = [255, 255, 255];

function expectMarks(placements: Placement[]): void {
  for (const placement of placements) {
    placement.markPixel.forEach((value, channel) => expect(Math.abs(value - MARK_RGB[channel])).toBeLessThanOrEqual(3));
    expect(placement.otherSlotPixel).toEqual(WHITE);
  }
}

/** Every pdf.js worker started so far has ended: the document was released. */
async function expectWorkersReleased(): Promise<void> {
  await expect.poll(() => openWorkers.size).toBe(0);
  expect(consoleTexts.filter((text) => /fake worker/i.test(text))).toEqual([]);
}

describe('PDF import in the browser', () => {
  it('a 12-page A4 file becomes 12 marked page rasters in one group, in page order, with progress', async () => {
    const workersBefore = startedWorkers.length;
    const marks = Array.from({ length: 12 }, (_, index) => markRect(index));
    const result = await runImport(await makeUniformPdf(12, A4), 'file.pdf', marks);

    expect(result.error).toBeUndefined();
    expect(result.events).toEqual(
      Array.from({ length: 12 }, (_, index) => [`正在导入 PDF · ${index + 1}/12`, `place ${index}`]).flat(),
    );
    const { placements } = result;
    expect(placements.map((p) => p.groupIndex)).toEqual([...Array(12).keys()]);
    expect(placements.map((p) => p.name)).toEqual(Array.from({ length: 12 }, (_, index) => `file.pdf · ${index + 1}`));
    expect(new Set(placements.map((p) => p.type))).toEqual(new Set(['pdf']));
    expect(new Set(placements.map((p) => p.groupId)).size).toBe(1);
    expect(placements[0].groupId).not.toBe('');
    // Each page goes where the previous one said the next item goes.
    expect(placements.map((p) => p.top)).toEqual([42, ...placements.slice(0, -1).map((p) => p.answer)]);
    expect(result.y).toBe(placements[11].answer);
    for (const p of placements) {
      expect([p.pixelWidth, p.pixelHeight, p.decodedWidth, p.decodedHeight]).toEqual([2380, 3368, 2380, 3368]);
      expect(p.blobType).toBe('image/png');
      expect(p.liveRasters).toBeLessThanOrEqual(1);
    }
    expect(result.liveRastersAfter).toBe(0);
    expectMarks(placements);
    // pdf.js parsed in its own worker, our hashed copy of it, and let it go at the end.
    expect(startedWorkers.slice(workersBefore)).toEqual([expect.stringMatching(/pdf-budget\.worker/)]);
    await expectWorkersReleased();
  });

  it('pages too large for four pixels per point are scaled down to a longest edge of 6000', async () => {
    const sizes = [
      { width: 1500, height: 1500 },
      { width: 3000, height: 1000 },
      { width: 2000, height: 1000 },
      { width: 595.28, height: 841.89 },
    ];
    const marks = sizes.map((_, index) => markRect(index));
    const result = await runImport(await makePdf(sizes), 'mixed.pdf', marks);
    expect(result.error).toBeUndefined();
    expect(result.placements.map((p) => [p.decodedWidth, p.decodedHeight])).toEqual([
      [6000, 6000],
      [6000, 2000],
      [6000, 3000],
      [2382, 3368],
    ]);
    expect(result.placements.map((p) => [p.pixelWidth, p.pixelHeight])).toEqual(
      result.placements.map((p) => [p.decodedWidth, p.decodedHeight]),
    );
    expectMarks(result.placements);
    expect(result.liveRastersAfter).toBe(0);
    await expectWorkersReleased();
  });

  it.each<[string, string, () => Promise<Uint8Array>]>([
    ['a text file named .pdf', 'Invalid PDF structure.', async () => makeNotPdf()],
    ['an empty file', 'The PDF file is empty, i.e. its size is zero bytes.', async () => new Uint8Array(0)],
    ['a download cut off halfway', 'Invalid PDF structure.', async () => truncatePdf(await makeUniformPdf(12), 0.5)],
    ['a password-protected file', 'No password given', async () => encryptPdf(await makeUniformPdf(2), 'secret')],
    ['a file whose page tree is empty', 'PDF 中没有页面', makeEmptyPdf],
  ])('%s fails with "%s" and places nothing', async (_, message, make) => {
    const result = await runImport(await make());
    expect(result.error).toBe(message);
    expect(result.placements).toEqual([]);
    expect(result.liveRastersAfter).toBe(0);
    await expectWorkersReleased();
  });

  it('a file damaged at page 5 keeps pages 1 to 4 and fails with pdf.js’s text', async () => {
    const marks = Array.from({ length: 12 }, (_, index) => markRect(index));
    const result = await runImport(await damagePdfPage(await makeUniformPdf(12), 4), 'damaged.pdf', marks);
    // pdf.js finds the break in the page tree while opening and counts the pages up to it.
    expect(result.error).toBe('Page dictionary kid reference points to wrong type of object.');
    expect(result.events).toEqual([
      '正在导入 PDF · 1/5', 'place 0', '正在导入 PDF · 2/5', 'place 1',
      '正在导入 PDF · 3/5', 'place 2', '正在导入 PDF · 4/5', 'place 3', '正在导入 PDF · 5/5',
    ]);
    expect(result.placements.map((p) => p.name)).toEqual([1, 2, 3, 4].map((n) => `damaged.pdf · ${n}`));
    expectMarks(result.placements);
    expect(result.liveRastersAfter).toBe(0);
    await expectWorkersReleased();
  });

  it('the password-protected fixture is a sound PDF: pdf.js opens it with the password and shows the mark', async () => {
    const bytes = await encryptPdf(await makeUniformPdf(2), 'secret');
    const mark = markRect(1);
    const pixel = await page.evaluate(
      async ({ bytes, mark }) => {
        const test = window as unknown as TestWindow;
        const library = await test.pdfLibrary.loadPdfLibrary();
        const pdf = await library.getDocument({ data: new Uint8Array(bytes), password: 'secret' }).promise;
        try {
          const canvas = await test.pdfRender.renderPdfPage(pdf, 2, new AbortController().signal);
          const x = Math.floor(((mark.left + mark.right) / 2) * canvas.width);
          const y = Math.floor(((mark.top + mark.bottom) / 2) * canvas.height);
          return Array.from(canvas.getContext('2d')!.getImageData(x, y, 1, 1).data.slice(0, 3));
        } finally {
          await pdf.destroy();
        }
      },
      { bytes: Array.from(bytes), mark },
    );
    pixel.forEach((value, channel) => expect(Math.abs(value - MARK_RGB[channel])).toBeLessThanOrEqual(3));
    await expectWorkersReleased();
  });
});
