// Word import in a real browser: docx-preview lays generated documents out in
// the board's off-screen render host, html2canvas photographs each page, and
// a recording stand-in for the import run receives the pages.
import type { Browser, Page } from 'playwright-core';
import { PNG } from 'pngjs';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { launchChromium, serveSources } from './browser';
import {
  PAGE_MARGIN_INCHES, PAGE_MARK_COLORS, PAGE_MARK_HEIGHT_INCHES, makeDocx, makeNotWordZip, makeWordPackage,
  wordDocumentXml,
} from './fixtures/make-docx';
import { openModulePage } from './module-page';
import type { RecordingPlacer } from './recording-placer';

type Recorded = Pick<RecordingPlacer, 'events' | 'placements'>;
interface ImportOutcome extends Recorded {
  y?: number;
  error?: { name: string; message: string };
  /** Child nodes left in the render host. */
  leftInHost: number;
  /** Ids of the elements html2canvas is told to leave out, after the import and at each placement. */
  leftOut: string[];
  leftOutWhilePlacing: string[][];
  /** The frames of the board's own document at each placement: their sandbox and whether the render host holds them. */
  framesWhilePlacing: { sandbox: string | null; inRenderHost: boolean }[][];
}

let browser: Browser;
let server: { url: string; close(): Promise<void> };
let page: Page;
const pageErrors: string[] = [];

async function openPage(): Promise<Page> {
  const opened = await openModulePage(browser, server.url);
  opened.on('pageerror', (error) => pageErrors.push(error.message));
  return opened;
}

beforeAll(async () => {
  browser = await launchChromium();
  server = await serveSources();
  page = await openPage();
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
});

/** Runs `importDocxFile` on the bytes in the page, into the page's own render host, with a recording placer. */
function importDocx(
  on: Page,
  bytes: Uint8Array,
  name: string,
  options: { failOnPlacement?: number } = {},
): Promise<ImportOutcome> {
  return on.evaluate(
    async ({ bytes, name, failOnPlacement }) => {
      const { importDocxFile } = (await window.quillexImport(
        '/src/import/word/import-docx.ts',
      )) as typeof import('../src/import/word/import-docx');
      const { createRecordingPlacer } = (await window.quillexImport(
        '/e2e/recording-placer.ts',
      )) as typeof import('./recording-placer');
      const placer = createRecordingPlacer();
      const place = placer.appendImportedBlob.bind(placer);
      const leftOut = () => Array.from(document.querySelectorAll('[data-html2canvas-ignore]'), (element) => element.id);
      const leftOutWhilePlacing: string[][] = [];
      const framesWhilePlacing: { sandbox: string | null; inRenderHost: boolean }[][] = [];
      placer.appendImportedBlob = async (placed) => {
        leftOutWhilePlacing.push(leftOut());
        framesWhilePlacing.push(Array.from(document.querySelectorAll('iframe'), (frame) => ({
          sandbox: frame.getAttribute('sandbox'),
          inRenderHost: host.contains(frame),
        })));
        if (placed.groupIndex === failOnPlacement) throw new Error('存储失败');
        return place(placed);
      };
      const host = document.getElementById('documentRenderHost')!;
      const recorded = () => ({
        events: placer.events,
        placements: placer.placements,
        leftInHost: host.childNodes.length,
        leftOut: leftOut(),
        leftOutWhilePlacing,
        framesWhilePlacing,
      });
      try {
        const y = await importDocxFile(new File([new Uint8Array(bytes)], name), 10, placer, host);
        return { y, ...recorded() };
      } catch (error) {
        const { name, message } = error as Error;
        return { error: { name, message }, ...recorded() };
      }
    },
    { bytes: Array.from(bytes), name, failOnPlacement: options.failOnPlacement ?? -1 },
  );
}

const decodePng = (base64: string) => PNG.sync.read(Buffer.from(base64, 'base64'));

function pixel(png: PNG, x: number, y: number): [number, number, number] {
  const i = (Math.round(y) * png.width + Math.round(x)) * 4;
  return [png.data[i], png.data[i + 1], png.data[i + 2]];
}

/** Rows of the raster between y0 and y1 that hold dark (text) pixels. */
function darkRows(png: PNG, y0: number, y1: number): number {
  let rows = 0;
  for (let y = Math.round(y0); y < Math.round(y1); y += 1) {
    for (let x = 0; x < png.width; x += 1) {
      const [r, g, b] = pixel(png, x, y);
      if (r < 110 && g < 110 && b < 110) {
        rows += 1;
        break;
      }
    }
  }
  return rows;
}

describe('a three-page document', () => {
  let outcome: ImportOutcome;
  beforeAll(async () => {
    outcome = await importDocx(page, await makeDocx(3), 'x.docx');
  });

  test('becomes three word items of one group, named and indexed by page, stacked from the given y', () => {
    expect(outcome.error).toBeUndefined();
    const { placements } = outcome;
    expect(placements.map((p) => [p.name, p.type, p.groupIndex, p.blobType])).toEqual([
      ['x.docx · 1', 'word', 0, 'image/png'],
      ['x.docx · 2', 'word', 1, 'image/png'],
      ['x.docx · 3', 'word', 2, 'image/png'],
    ]);
    expect(placements[0].groupId).toMatch(/\S/);
    expect(new Set(placements.map((p) => p.groupId)).size).toBe(1);
    expect(placements.map((p) => p.top)).toEqual([10, placements[0].next, placements[1].next]);
    expect(outcome.y).toBe(placements[2].next);
  });

  test('reports each page before placing it', () => {
    expect(outcome.events).toEqual([
      { status: '正在导入 Word · 1/3' }, { placed: 0 },
      { status: '正在导入 Word · 2/3' }, { placed: 1 },
      { status: '正在导入 Word · 3/3' }, { placed: 2 },
    ]);
  });

  test('photographs each A4 page at scale 4 and the stated size is the PNG size', () => {
    for (const placed of outcome.placements) {
      const png = decodePng(placed.png);
      expect([placed.pixelWidth, placed.pixelHeight]).toEqual([png.width, png.height]);
      // A4 lays out at about 794 × 1123 CSS pixels.
      expect(Math.abs(png.width - 3176)).toBeLessThanOrEqual(4);
      expect(Math.abs(png.height - 4492)).toBeLessThanOrEqual(4);
    }
  });

  test('each page shows its own coloured block, its header, its text and its footer, on white', () => {
    outcome.placements.forEach((placed, index) => {
      const png = decodePng(placed.png);
      const inch = png.width / 8.27;
      const markTop = PAGE_MARGIN_INCHES * inch;
      const markBottom = markTop + PAGE_MARK_HEIGHT_INCHES * inch;
      const markMiddle = pixel(png, png.width / 2, (markTop + markBottom) / 2);
      PAGE_MARK_COLORS[index].forEach((channel, c) => expect(Math.abs(markMiddle[c] - channel)).toBeLessThanOrEqual(8));
      expect(pixel(png, 4, 4)).toEqual([255, 255, 255]);
      expect(pixel(png, png.width / 2, markTop - 0.1 * inch)).toEqual([255, 255, 255]);
      expect(darkRows(png, 0.3 * inch, markTop)).toBeGreaterThan(5); // header
      expect(darkRows(png, markBottom, markBottom + 0.6 * inch)).toBeGreaterThan(5); // "第 n 页 · page n of 3"
      expect(darkRows(png, markBottom + 0.6 * inch, png.height * 0.85)).toBe(0);
      expect(darkRows(png, png.height * 0.85, png.height)).toBeGreaterThan(5); // footer
    });
  });

  test('leaves the render host empty and the board as it was', () => {
    expect(outcome.leftInHost).toBe(0);
    expect(outcome.leftOut).toEqual([]);
  });
});

describe('a file that is not a Word document', () => {
  const sectionProperties = '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr>';
  test.each([
    ['a ZIP of something else', () => makeNotWordZip(), /^没有识别到 Word 页面$/],
    ['random bytes', () => Uint8Array.from({ length: 4096 }, (_, i) => (i * 7919) % 251), /^文件过大或已损坏，已停止导入$/],
    ['an empty file', () => new Uint8Array(), /^文件过大或已损坏，已停止导入$/],
    ['a package without its main document', () => makeWordPackage(null), /^没有识别到 Word 页面$/],
    ['a main document that is not Word XML', () => makeWordPackage('<?xml version="1.0"?><notes/>'), /^没有识别到 Word 页面$/],
    ['a main document with broken XML', () => makeWordPackage('<w:document'), /error on line 1/],
    ['a document with an empty body', () => makeWordPackage(wordDocumentXml('')), /^没有识别到 Word 页面$/],
  ])('%s fails with a message and places nothing', async (_name, makeBytes, message) => {
    const outcome = await importDocx(page, makeBytes(), 'bad.docx');
    expect(outcome.error?.message).toMatch(message);
    expect(outcome.placements).toEqual([]);
    expect(outcome.events).toEqual([]);
    expect(outcome.leftInHost).toBe(0);
  });

  test('a page size without content is still a page', async () => {
    const outcome = await importDocx(page, makeWordPackage(wordDocumentXml(sectionProperties)), 'blank.docx');
    expect(outcome.error).toBeUndefined();
    expect(outcome.placements.map((p) => p.name)).toEqual(['blank.docx · 1']);
  });
});

test('a failure to place a page ends the import with that failure and an empty render host', async () => {
  const outcome = await importDocx(page, await makeDocx(3), 'x.docx', { failOnPlacement: 1 });
  expect(outcome.error?.message).toBe('存储失败');
  expect(outcome.placements.map((p) => p.name)).toEqual(['x.docx · 1']);
  expect(outcome.events).toEqual([{ status: '正在导入 Word · 1/3' }, { placed: 0 }, { status: '正在导入 Word · 2/3' }]);
  expect(outcome.leftInHost).toBe(0);
  expect(outcome.leftOut).toEqual([]);
});

test('pages are laid out and photographed in a sandboxed frame of the render host: the board is neither copied nor marked', async () => {
  // html2canvas copies the document of the element it photographs; in the
  // frame that is the Word document alone, never the board with its ink.
  await page.evaluate(() => document.getElementById('toast')!.setAttribute('data-html2canvas-ignore', ''));
  const outcome = await importDocx(page, await makeDocx(2), 'x.docx');
  await page.evaluate(() => document.getElementById('toast')!.removeAttribute('data-html2canvas-ignore'));
  expect(outcome.placements.length).toBe(2);
  expect(outcome.leftOutWhilePlacing).toEqual([['toast'], ['toast']]);
  expect(outcome.framesWhilePlacing).toEqual([
    [{ sandbox: 'allow-same-origin', inRenderHost: true }],
    [{ sandbox: 'allow-same-origin', inRenderHost: true }],
  ]);
  expect(outcome.leftOut).toEqual(['toast']);
});

test('a handler that got into the frame runs neither there nor in the copy html2canvas makes of it', async () => {
  const result = await page.evaluate(async () => {
    const { openRenderFrame } = (await window.quillexImport('/src/import/word/render-frame.ts')) as typeof import('../src/import/word/render-frame');
    const { default: html2canvas } = (await window.quillexImport('/node_modules/.vite/deps/html2canvas.js')) as typeof import('html2canvas');
    const host = document.getElementById('documentRenderHost')!;
    const ran = window as unknown as { __ranInFrame?: string };
    try {
      const frame = await openRenderFrame(host);
      frame.body.innerHTML =
        '<section style="width: 200px; height: 100px; background: rgb(30, 136, 229)">' +
        '<img src="data:," onerror="top.__ranInFrame = \'img\'"><svg onload="top.__ranInFrame = \'svg\'"></svg></section>';
      const canvas = await html2canvas(frame.querySelector('section')!, { scale: 1, backgroundColor: '#ffffff', logging: false });
      await new Promise((resolve) => setTimeout(resolve, 300));
      const pixel = Array.from(canvas.getContext('2d')!.getImageData(100, 50, 1, 1).data.slice(0, 3));
      return { ran: ran.__ranInFrame ?? null, pixel, size: [canvas.width, canvas.height] };
    } finally {
      host.replaceChildren();
    }
  });
  expect(result).toEqual({ ran: null, pixel: [30, 136, 229], size: [200, 100] });
});

test('what docx-preview made is made inert before it is shown: no script, no handler, no address or style that reaches out', async () => {
  const result = await page.evaluate(async () => {
    const { makeInert } = (await window.quillexImport('/src/import/word/inert-document.ts')) as typeof import('../src/import/word/inert-document');
    const make = (html: string) => {
      const template = document.createElement('div');
      template.innerHTML = html;
      return Array.from(template.childNodes);
    };
    const nodes = make(
      '<style>.docx p { color: red; } .docx-wrapper { background: url(http://127.0.0.1:9/a.png) } ' +
        '@import url(http://127.0.0.1:9/b.css); @font-face { font-family: f; src: url(blob:x) }</style>' +
        '<script>top.__ran = 1</script><iframe srcdoc="x"></iframe>' +
        '<div class="docx-wrapper"><section class="docx" style="background-image: url(http://127.0.0.1:9/c.png); color: blue">' +
        '<img src="http://127.0.0.1:9/d.png" onerror="top.__ran = 2"><img src="blob:http://page/e">' +
        '<a href="javascript:top.__ran = 3">j</a><a href="file:///etc/passwd">f</a><a href="https://example.com/">w</a>' +
        '<a href="mailto:t@example.com">m</a><a href="#note">n</a><object data="x.swf"></object><embed src="y">' +
        '<svg><image href="http://127.0.0.1:9/f.png"></image><image href="blob:http://page/g"></image>' +
        '<rect fill="url(http://127.0.0.1:9/h.svg#p)" stroke="url(#own)"></rect><script>top.__ran = 4</script></svg>' +
        '</section></div>',
    );
    const kept = makeInert(nodes);
    const holder = document.createElement('div');
    holder.append(...kept);
    return {
      tags: kept.map((node) => node.nodeName.toLowerCase()),
      css: holder.querySelector('style')!.textContent!.replace(/\s+/g, ' '),
      section: holder.querySelector('section')!.getAttribute('style'),
      images: Array.from(holder.querySelectorAll('img'), (image) => image.getAttribute('src')),
      links: Array.from(holder.querySelectorAll('a'), (link) => link.getAttribute('href')),
      pictures: Array.from(holder.querySelectorAll('image'), (image) => image.getAttribute('href')),
      rect: [holder.querySelector('rect')!.getAttribute('fill'), holder.querySelector('rect')!.getAttribute('stroke')],
      left: holder.querySelectorAll('script, iframe, object, embed, [onerror]').length,
    };
  });
  const { css, ...rest } = result;
  expect(css).not.toMatch(/127\.0\.0\.1|@import|url\(http/);
  expect(css).toContain('.docx p { color: red; }');
  expect(css).toContain('@font-face { font-family: f; src: url("blob:x"); }');
  expect(rest).toEqual({
    tags: ['style', 'div'],
    section: 'color: blue;',
    images: [null, 'blob:http://page/e'],
    links: [null, null, 'https://example.com/', 'mailto:t@example.com', '#note'],
    pictures: [null, 'blob:http://page/g'],
    rect: [null, 'url(#own)'],
    left: 0,
  });
});

describe('a renderer that cannot be loaded', () => {
  // A new build replaces the lazily loaded chunks; a page still running the
  // old build then fails to fetch them. The failure must reach the import run
  // unchanged, which recognises it by its message and reloads the page.
  test.each([['docx-preview'], ['html2canvas']])('%s: the import failure passes through', async (library) => {
    const fresh = await openPage();
    try {
      await fresh.route(new RegExp(`/node_modules/\\.vite/deps/${library}\\.js`), (route) => route.abort());
      const outcome = await importDocx(fresh, await makeDocx(1), 'x.docx');
      expect(outcome.error?.name).toBe('TypeError');
      expect(outcome.error?.message).toMatch(/dynamically imported module/i);
      expect(outcome.placements).toEqual([]);
      expect(outcome.leftInHost).toBe(0);
    } finally {
      await fresh.close();
    }
  });
});

test('nothing escapes as an uncaught page error', () => {
  expect(pageErrors).toEqual([]);
});
