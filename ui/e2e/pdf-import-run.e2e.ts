// PDF files imported as a user does it, on the built board: through the
// rail's "导入" button, into the centred column of the run, with the status
// pill counting pages and one undo for the whole run.
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { readApp, useBoardSession } from './board-session';
import type { FilePayload } from './fixtures/make-image';
import { damagePdfPage, makeCjkTextPdf, makeUniformPdf } from './fixtures/make-pdf';
import { importThroughButton, readImports, readToast } from './import-session';

const session = useBoardSession();

const pdfFile = (name: string, bytes: Uint8Array): FilePayload => ({ name, mimeType: 'application/pdf', buffer: Buffer.from(bytes) });

/** Starts recording every text the status pill shows. */
async function watchStatusPill(page: Page): Promise<() => Promise<string[]>> {
  await page.evaluate(() => {
    const pill = document.getElementById('importStatus')!;
    const shown: string[] = [];
    (window as unknown as { pillTexts: string[] }).pillTexts = shown;
    new MutationObserver(() => {
      if (!pill.hidden && pill.textContent !== shown.at(-1)) shown.push(pill.textContent ?? '');
    }).observe(pill, { childList: true, characterData: true, subtree: true, attributes: true });
  });
  return () => page.evaluate(() => (window as unknown as { pillTexts: string[] }).pillTexts);
}

function expectOneColumn(items: { x: number; y: number; width: number; height: number }[], width: number): void {
  for (let index = 1; index < items.length; index++) {
    expect(items[index].y).toBeCloseTo(items[index - 1].y + items[index - 1].height + 32, 6);
  }
  for (const item of items) expect(item.x).toBeCloseTo((width - item.width) / 2, 6);
}

describe('PDF import on the board', () => {
  test('a 12-page PDF becomes 12 items of one group in one column, the pill counts the pages, one undo takes them all', async () => {
    const { page } = await session.openBoard();
    const pillTexts = await watchStatusPill(page);
    await importThroughButton(page, [pdfFile('file.pdf', await makeUniformPdf(12))]);

    const items = await readImports(page);
    expect(items.map((item) => [item.name, item.type, item.groupIndex, item.sourcePixelWidth, item.sourcePixelHeight])).toEqual(
      Array.from({ length: 12 }, (_, index) => [`file.pdf · ${index + 1}`, 'pdf', index, 2380, 3368]),
    );
    expect(new Set(items.map((item) => item.groupId)).size).toBe(1);
    expectOneColumn(items, await readApp<number>(page, 'app.logicalWidth'));
    expect(await pillTexts()).toEqual([
      '正在读取 file.pdf',
      ...Array.from({ length: 12 }, (_, index) => `正在导入 PDF · ${index + 1}/12`),
    ]);
    expect(await readToast(page)).toBe('已导入 1 个文件，可以直接在上面书写');
    expect(await readApp(page, 'app.selectedImportId')).toBe(items[11].assetId);

    await page.keyboard.press('Control+z');
    expect(await readImports(page)).toEqual([]);
  });

  test('two PDFs in one run continue one column, each file its own group', async () => {
    const { page } = await session.openBoard();
    await importThroughButton(page, [pdfFile('a.pdf', await makeUniformPdf(2)), pdfFile('b.pdf', await makeUniformPdf(3))]);
    const items = await readImports(page);
    expect(items.map((item) => [item.name, item.groupIndex])).toEqual([
      ['a.pdf · 1', 0], ['a.pdf · 2', 1], ['b.pdf · 1', 0], ['b.pdf · 2', 1], ['b.pdf · 3', 2],
    ]);
    const groups = items.map((item) => item.groupId);
    expect(new Set(groups.slice(0, 2)).size).toBe(1);
    expect(new Set(groups.slice(2)).size).toBe(1);
    expect(groups[0]).not.toBe(groups[2]);
    expectOneColumn(items, await readApp<number>(page, 'app.logicalWidth'));
    expect(await readToast(page)).toBe('已导入 2 个文件，可以直接在上面书写');
  });

  test('a PDF that breaks at page 5 leaves pages 1 to 4 and shows pdf.js’s text; one undo takes them back', async () => {
    const { page } = await session.openBoard();
    await importThroughButton(page, [pdfFile('broken.pdf', await damagePdfPage(await makeUniformPdf(12), 4))]);
    expect(await readToast(page)).toBe('Page dictionary kid reference points to wrong type of object.');
    expect((await readImports(page)).map((item) => item.name)).toEqual([1, 2, 3, 4].map((n) => `broken.pdf · ${n}`));
    await page.keyboard.press('Control+z');
    expect(await readImports(page)).toEqual([]);
  });

  test('Chinese text in a font the file only names is drawn, not left out', async () => {
    const { page } = await session.openBoard();
    await importThroughButton(page, [pdfFile('讲义.pdf', makeCjkTextPdf())]);
    const [item] = await readImports(page);
    expect(item.name).toBe('讲义.pdf · 1');
    // Dark pixels along the line of text (six characters of 72 pt on the baseline at 600 of 842, from x 60) in the stored raster.
    const dark = await page.evaluate(async (assetId) => {
      const blob = (await window.quillexApp!.store.getAsset(assetId))!;
      const bitmap = await createImageBitmap(blob);
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const context = canvas.getContext('2d')!;
      context.drawImage(bitmap, 0, 0);
      const scale = bitmap.width / 595;
      const data = context.getImageData(60 * scale, (842 - 600 - 80) * scale, 440 * scale, 100 * scale).data;
      let count = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 200 && data[i] + data[i + 1] + data[i + 2] < 300) count++;
      return count;
    }, item.assetId);
    expect(dark).toBeGreaterThan(10_000);
  });
});
