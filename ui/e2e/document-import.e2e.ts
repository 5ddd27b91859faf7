// Living with an imported document on the real page: writing while its pages
// are still coming in, and moving its pages as one with the select tool.
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { readApp, readStrokes, useBoardSession } from './board-session';
import { makeDocx } from './fixtures/make-docx';
import { makeUniformPdf } from './fixtures/make-pdf';
import { importThroughButton } from './import-session';
import { readImports, readToast, waitForImportEnd } from './import-session';
import { wave } from './input';

const session = useBoardSession();

async function startImport(page: Page, name: string, bytes: Uint8Array): Promise<void> {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#importBtn')]);
  await chooser.setFiles([{ name, mimeType: 'application/pdf', buffer: Buffer.from(bytes) }]);
}

/** Where a page point is on the screen. */
const toScreen = (page: Page, x: number, y: number) =>
  page.evaluate(([px, py]) => {
    const paper = document.getElementById('paper')!.getBoundingClientRect();
    const scale = paper.width / window.quillexApp!.logicalWidth;
    return { x: paper.left + px * scale, y: paper.top + py * scale };
  }, [x, y]);

describe('an imported document', () => {
  test('takes a pen stroke while its pages come in; undo takes the run back first, then the stroke, never half the run', async () => {
    const { page, input, box } = await session.openBoard();
    await startImport(page, 'long.pdf', await makeUniformPdf(12));
    await page.waitForFunction(() => window.quillexApp!.page.imports.length >= 2);
    // The select tool comes only at the end: the pen is still in the hand.
    await input.stroke(wave(box.x + 80, box.y + 120, 200), { pointerType: 'pen' });
    const during = await page.evaluate(() => ({ strokes: window.quillexApp!.page.strokes.length, importing: window.quillexApp!.importing }));
    expect(during).toEqual({ strokes: 1, importing: true });
    // Stepping back while the run goes on would take half of it: it waits.
    await page.keyboard.press('Control+z');
    expect(await readToast(page)).toBe('正在导入文件，完成后可以撤销');
    expect(await readStrokes(page)).toHaveLength(1);
    await waitForImportEnd(page);
    expect(await readImports(page)).toHaveLength(12);

    await page.evaluate(() => window.quillexApp!.undo());
    expect([(await readImports(page)).length, (await readStrokes(page)).length]).toEqual([0, 1]);
    await page.evaluate(() => window.quillexApp!.undo());
    expect([(await readImports(page)).length, (await readStrokes(page)).length]).toEqual([0, 0]);
    await page.evaluate(() => window.quillexApp!.redo());
    await page.evaluate(() => window.quillexApp!.redo());
    expect([(await readImports(page)).length, (await readStrokes(page)).length]).toEqual([12, 1]);
  });

  test('moves as one when one of its pages is dragged, and its tiles follow the pages', async () => {
    const { page, input } = await session.openBoard();
    await startImport(page, 'three.pdf', await makeUniformPdf(3));
    await waitForImportEnd(page);
    expect(await readApp(page, 'app.tool')).toBe('select');
    const before = await readImports(page);
    const grab = await toScreen(page, before[0].x + before[0].width / 2, before[0].y + 100);
    await input.stroke([grab, { x: grab.x + 30, y: grab.y + 20 }, { x: grab.x + 60, y: grab.y + 40 }], { pointerType: 'mouse' });
    const after = await readImports(page);
    const dx = after[0].x - before[0].x;
    const dy = after[0].y - before[0].y;
    expect(dx).toBeGreaterThan(10);
    expect(dy).toBeGreaterThan(10);
    after.forEach((item, i) => {
      expect(item.x - before[i].x).toBeCloseTo(dx, 6);
      expect(item.y - before[i].y).toBeCloseTo(dy, 6);
    });
    // Every tile shown sits inside its page's new rectangle.
    await page.waitForTimeout(100);
    const misplaced = await page.evaluate(() => {
      const app = window.quillexApp!;
      const layer = document.getElementById('documentLayer')!.getBoundingClientRect();
      const items = new Map(app.page.imports.map((item) => [item.assetId, item]));
      const scale = layer.width / app.logicalWidth;
      return [...document.querySelectorAll<HTMLElement>('#documentLayer .document-layer-item')].filter((tile) => {
        const item = items.get(tile.dataset.assetId!)!;
        const rect = tile.getBoundingClientRect();
        const left = (rect.left - layer.left) / scale;
        const top = (rect.top - layer.top) / scale;
        return left < item.x - 0.5 || top < item.y - 0.5 || left + rect.width / scale > item.x + item.width + 0.5 || top + rect.height / scale > item.y + item.height + 0.5;
      }).length;
    });
    expect(misplaced).toBe(0);
    expect(await page.locator('#documentLayer .document-layer-item').count()).toBeGreaterThan(0);
    // Each page lies on a sheet of its own size, under its tiles, so a white page shows its edges on white paper.
    const sheets = await page.evaluate(() => {
      const app = window.quillexApp!;
      const layer = document.getElementById('documentLayer')!;
      const box = layer.getBoundingClientRect();
      const scale = box.width / app.logicalWidth;
      const firstTile = layer.querySelector('.document-layer-item');
      const pagesWithTiles = new Set([...layer.querySelectorAll<HTMLElement>('.document-layer-item')].map((tile) => tile.dataset.assetId));
      const frames = [...layer.querySelectorAll<HTMLElement>('.document-page-frame')];
      if (frames.length !== pagesWithTiles.size || frames.some((f) => !pagesWithTiles.has(f.dataset.frameOf))) return 'sheets and pages differ';
      return frames.map((sheet) => {
        const item = app.page.imports.find((i) => i.assetId === sheet.dataset.frameOf)!;
        const rect = sheet.getBoundingClientRect();
        const off = Math.max(Math.abs((rect.left - box.left) / scale - item.x), Math.abs((rect.top - box.top) / scale - item.y), Math.abs(rect.width / scale - item.width));
        return { under: !!(sheet.compareDocumentPosition(firstTile!) & Node.DOCUMENT_POSITION_FOLLOWING), aligned: off < 0.5 };
      });
    });
    expect(sheets).toEqual([{ under: true, aligned: true }]);
    await page.keyboard.press('Control+z');
    expect((await readImports(page)).map((item) => item.x)).toEqual(before.map((item) => item.x));
  });

  test('Word and text files land through the same run; a 20 MB text file is refused with a message and changes nothing', async () => {
    const { page } = await session.openBoard();
    await importThroughButton(page, [
      { name: 'lesson.docx', mimeType: 'application/vnd.openxmlformats-officedocument.wordprocessingml.document', buffer: Buffer.from(await makeDocx(2)) },
      { name: 'words.txt', mimeType: 'text/plain', buffer: Buffer.from('苹果 apple\n香蕉 banana\n', 'utf8') },
    ]);
    expect((await readImports(page)).map((item) => [item.type, item.name, item.sourcePixelWidth > 0])).toEqual([
      ['word', 'lesson.docx · 1', true],
      ['word', 'lesson.docx · 2', true],
      ['text', 'words.txt · 1', true],
    ]);
    expect(await page.evaluate(() => document.getElementById('documentRenderHost')!.childElementCount)).toBe(0);
    await page.evaluate(() => window.quillexApp!.undo());

    const line = '这是一行很长的课文，用来测试超大的文本文件。'.repeat(4) + '\n';
    const huge = Buffer.from(line.repeat(Math.ceil((20 * 1024 * 1024) / Buffer.byteLength(line))), 'utf8');
    await importThroughButton(page, [{ name: 'book.txt', mimeType: 'text/plain', buffer: huge }]);
    expect(await readToast(page)).toBe('文本过长，超过 200 页，请拆分后再导入');
    expect(await readImports(page)).toEqual([]);
    expect(await readApp(page, 'app.history.redoStack.length')).toBe(1);
  });
});
