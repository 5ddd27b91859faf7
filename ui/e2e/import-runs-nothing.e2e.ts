// Documents that carry script or reach for other addresses, imported on the
// built board as a user does it: nothing they carry runs (the marker their
// script would set stays unset, no dialog opens), no request leaves the page
// (an outside server sees nothing, and the browser reports no request and
// no blocked load), and what they show is still imported.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { useBoardSession } from './board-session';
import { VISIBLE_BLOCK_INCHES, VISIBLE_BLOCK_RGB, makeAltChunkDocx, makeLinkedDocx } from './fixtures/make-hostile-docx';
import { SCRIPTED_MARK, SCRIPTED_MARK_RGB, makeScriptedPdf } from './fixtures/make-hostile-pdf';
import { importThroughButton, readImports, readToast } from './import-session';

const session = useBoardSession();

/** A server on another origin that counts every request reaching it. */
let outside: Server;
let outsideOrigin: string;
const outsideHits: string[] = [];

beforeAll(async () => {
  outside = createServer((request, response) => {
    outsideHits.push(request.url ?? '');
    response.writeHead(200, { 'Content-Type': 'image/png', 'Access-Control-Allow-Origin': '*' });
    response.end();
  });
  await new Promise<void>((resolve) => outside.listen(0, '127.0.0.1', resolve));
  outsideOrigin = `http://127.0.0.1:${(outside.address() as AddressInfo).port}`;
});
afterAll(async () => {
  await new Promise((resolve) => outside?.close(resolve));
});

interface Watch {
  /** Requests for anything but the page's own origin, object and data addresses. */
  foreignRequests: string[];
  dialogs: string[];
  /** Loads the page's policy refused, as the page reported them. */
  violations(): Promise<string[]>;
  /** What the document's script would have written. */
  marker(): Promise<unknown>;
}

async function watch(page: Page): Promise<Watch> {
  const own = new URL(page.url()).origin;
  const foreignRequests: string[] = [];
  const dialogs: string[] = [];
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(own) && !/^(blob|data):/.test(url)) foreignRequests.push(url);
  });
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    void dialog.dismiss();
  });
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { __violations: string[] }).__violations = seen;
    document.addEventListener('securitypolicyviolation', (event) => seen.push(`${event.violatedDirective} ${event.blockedURI}`));
  });
  return {
    foreignRequests,
    dialogs,
    violations: () => page.evaluate(() => (window as unknown as { __violations: string[] }).__violations),
    marker: () => page.evaluate(() => (window as unknown as { __documentRan?: unknown }).__documentRan ?? null),
  };
}

/** The colour at a point of an item's stored raster, the point given as fractions of its width and height. */
function rasterPixel(page: Page, assetId: string, fx: number, fy: number): Promise<number[]> {
  return page.evaluate(
    async ({ assetId, fx, fy }) => {
      const bitmap = await createImageBitmap((await window.quillexApp!.store.getAsset(assetId))!);
      const canvas = new OffscreenCanvas(1, 1);
      const context = canvas.getContext('2d')!;
      context.drawImage(bitmap, Math.floor(fx * bitmap.width), Math.floor(fy * bitmap.height), 1, 1, 0, 0, 1, 1);
      bitmap.close();
      return Array.from(context.getImageData(0, 0, 1, 1).data.slice(0, 3));
    },
    { assetId, fx, fy },
  );
}

const expectColour = (pixel: number[], rgb: readonly number[]) =>
  rgb.forEach((channel, index) => expect(Math.abs(pixel[index] - channel)).toBeLessThanOrEqual(6));

const DOCX = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';

describe('an imported document runs nothing and reaches nothing outside the page', () => {
  test.each([
    ['a Word file whose alt chunk is a page with script', 'alt-chunk.docx', () => makeAltChunkDocx(outsideOrigin)],
    ['a Word file with script and file links, a field, outside and SVG pictures, and styles that break out to url()', 'links.docx', () => makeLinkedDocx(outsideOrigin)],
  ])('%s: its page is imported, nothing else happens', async (_name, fileName, make) => {
    const { page } = await session.openBoard();
    const seen = await watch(page);
    await importThroughButton(page, [{ name: fileName, mimeType: DOCX, buffer: Buffer.from(make()) }]);
    // Script that was blocked may still be on its way: give it time to show itself.
    await page.waitForTimeout(500);

    expect(await readToast(page)).toBe('已导入 1 个文件，可以直接在上面书写');
    expect(await seen.marker()).toBeNull();
    expect(seen.dialogs).toEqual([]);
    expect(seen.foreignRequests).toEqual([]);
    expect(await seen.violations()).toEqual([]);
    expect(outsideHits).toEqual([]);

    const [item] = await readImports(page);
    expect(item.name).toBe(`${fileName} · 1`);
    // The block spans the text width below the one-inch top margin of an A4 page (8.27 × 11.69 inches).
    const blockMiddle = (1 + VISIBLE_BLOCK_INCHES / 2) / 11.69;
    expectColour(await rasterPixel(page, item.assetId, 0.5, blockMiddle), VISIBLE_BLOCK_RGB);
    expectColour(await rasterPixel(page, item.assetId, 0.5, 0.9), [255, 255, 255]);
    expect(await page.evaluate(() => document.getElementById('documentRenderHost')!.childElementCount)).toBe(0);
  });

  test('a PDF with JavaScript and launch actions and a link out: its page is imported, nothing else happens', async () => {
    const { page } = await session.openBoard();
    const seen = await watch(page);
    await importThroughButton(page, [{ name: 'actions.pdf', mimeType: 'application/pdf', buffer: Buffer.from(makeScriptedPdf(outsideOrigin)) }]);
    await page.waitForTimeout(500);

    expect(await readToast(page)).toBe('已导入 1 个文件，可以直接在上面书写');
    expect(seen.dialogs).toEqual([]);
    expect(seen.foreignRequests).toEqual([]);
    expect(await seen.violations()).toEqual([]);
    expect(outsideHits).toEqual([]);

    const [item] = await readImports(page);
    expect(item.name).toBe('actions.pdf · 1');
    const middle = [(SCRIPTED_MARK.left + SCRIPTED_MARK.right) / 2, (SCRIPTED_MARK.top + SCRIPTED_MARK.bottom) / 2] as const;
    expectColour(await rasterPixel(page, item.assetId, ...middle), SCRIPTED_MARK_RGB);
  });
});
