// PNG export in a browser, as a user does it: ink of the three brushes, a
// shape and an imported picture on each paper, exported with the "导出"
// button and compared with what the screen shows.
import type { Page } from 'playwright-core';
import { PNG } from 'pngjs';
import { describe, expect, test } from 'vitest';
import { readApp, useBoardSession, type Board } from './board-session';
import { makePng, pngFile } from './fixtures/make-image';
import { importThroughButton, waitForImportEnd } from './import-session';
import { wave } from './input';
import { colorDistance, differingShare, downloadedBytes, exportThroughButton, luminance, markOverlap, pixelAt, rgbOf, shrinkTo, type Rgb } from './export-session';

const session = useBoardSession();
const PICTURE: Rgb = [40, 120, 200];

interface PaperBox { x: number; y: number; width: number; height: number; scale: number }

const paperBox = (page: Page) =>
  page.evaluate(() => {
    const box = document.getElementById('paper')!.getBoundingClientRect();
    return { x: box.left, y: box.top, width: box.width, height: box.height, scale: box.width / window.quillexApp!.logicalWidth };
  }) as Promise<PaperBox>;

/** A picture, ink of the three brushes beside and over it, and a rectangle, all near the page's top. */
async function writeLesson({ page, input }: Board): Promise<void> {
  await importThroughButton(page, [pngFile('photo.png', makePng(400, 300, PICTURE))]);
  await waitForImportEnd(page);
  const paper = await paperBox(page);
  const at = (x: number, y: number) => ({ x: paper.x + x * paper.scale, y: paper.y + y * paper.scale });
  for (const [i, brush] of (['round', 'fountain', 'marker'] as const).entries()) {
    await page.evaluate((name) => {
      window.quillexApp!.chooseBrush(name);
      window.quillexApp!.selectTool('pen');
    }, brush);
    const start = at(40, 120 + i * 90);
    await input.stroke(wave(start.x, start.y, 420 * paper.scale, 40, { tiltX: 20, tiltY: -10 }));
  }
  await page.evaluate(() => window.quillexApp!.selectTool('shape'));
  const from = at(60, 420);
  const to = at(300, 560);
  await input.stroke([from, { x: (from.x + to.x) / 2, y: (from.y + to.y) / 2 }, to], { pointerType: 'mouse' });
  await page.evaluate(() => window.quillexApp!.selectTool('pen'));
  expect(await readApp(page, '[app.page.strokes.length, app.page.shapes.length, app.page.imports.length]')).toEqual([3, 1, 1]);
  // Let the picture's tiles land and the toasts go before the screen is compared.
  await page.waitForTimeout(1800);
}

// A spot of blank paper on every style, and one pattern element of each, in page units.
const BLANK_SPOT = { x: 1010.5, y: 590.5 };
const PATTERN_SPOTS: Record<string, { x: number; y: number } | null> = {
  dots: { x: 47 + 48 * 21, y: 47 + 48 * 12 },
  grid: { x: 63 + 64 * 15, y: 590.5 },
  lines: { x: 1010.5, y: 64 * 9 },
  blank: null,
};

describe('PNG export in a browser', () => {
  test('each paper: the PNG shows what the screen shows, at two pixels per page unit', async () => {
    const board = await session.openBoard();
    const { page } = board;
    await writeLesson(board);
    const item = await readApp<{ x: number; y: number; width: number; height: number }>(page, 'app.page.imports[0]');
    // The boxes of the three strokes and the rectangle, in page units.
    const marks = await page.evaluate(() => {
      const app = window.quillexApp!;
      const box = (points: { x: number; y: number }[]) => {
        const xs = points.map((p) => p.x);
        const ys = points.map((p) => p.y);
        return { x: Math.min(...xs), y: Math.min(...ys), width: Math.max(...xs) - Math.min(...xs), height: Math.max(...ys) - Math.min(...ys) };
      };
      const shape = app.page.shapes[0];
      return [
        ...app.page.strokes.map((stroke) => ({ what: String(stroke.brush), ...box(stroke.points) })),
        { what: 'rectangle', x: shape.x, y: shape.y, width: shape.width, height: shape.height },
      ];
    });
    for (const [style, color] of [['dots', 'white'], ['grid', 'sand'], ['lines', 'chalkboard'], ['blank', 'mint']]) {
      const paperColors = await page.evaluate(([s, c]) => {
        window.quillexApp!.setPaper(s);
        window.quillexApp!.setPaperColor(c);
        const paper = getComputedStyle(document.getElementById('paper')!);
        return [paper.getPropertyValue('--paper-bg').trim(), paper.getPropertyValue('--paper-pattern').trim()];
      }, [style, color]);
      await page.locator('#toast').waitFor({ state: 'hidden' });
      const paper = await paperBox(page);
      const clip = { x: Math.ceil(paper.x), y: Math.ceil(paper.y), width: Math.floor(paper.width) - 1, height: 620 };
      const screen = PNG.sync.read(await page.screenshot({ clip }));
      const exported = await exportThroughButton(page);
      const [width, height] = await readApp<[number, number]>(page, '[app.logicalWidth, app.logicalHeight]');
      expect([exported.image.width, exported.image.height]).toEqual([Math.floor(width * 2), Math.floor(height * 2)]);
      expect(exported.message).toBe('已导出 PNG（200%）');
      expect(exported.fileName).toBe('未命名手稿-1.png');

      // At two pixels per unit: the paper, its pattern and the picture where the page has them.
      const at = (x: number, y: number) => pixelAt(exported.image, x * 2, y * 2);
      expect(colorDistance(at(BLANK_SPOT.x, BLANK_SPOT.y), rgbOf(paperColors[0]))).toBe(0);
      const patternSpot = PATTERN_SPOTS[style];
      if (patternSpot) expect(colorDistance(at(patternSpot.x, patternSpot.y), rgbOf(paperColors[1]))).toBeLessThanOrEqual(12);
      expect(colorDistance(at(item.x + item.width * 0.7, item.y + item.height * 0.7), PICTURE)).toBeLessThanOrEqual(2);

      // The top of the page next to the screen's own pixels: ink, shape, picture, paper and pattern agree.
      const ratio = 2 / paper.scale;
      const left = Math.round((clip.x - paper.x) * ratio);
      const top = Math.round((clip.y - paper.y) * ratio);
      const cropped = new PNG({ width: exported.image.width - left, height: exported.image.height - top });
      PNG.bitblt(exported.image, cropped, left, top, cropped.width, cropped.height, 0, 0);
      const shrunk = shrinkTo(cropped, ratio, screen.width, screen.height);
      expect(differingShare(shrunk, screen, 40), `${style} on ${color}`).toBeLessThan(0.003);
      // Each stroke and the shape, beside the picture: the same marks in the same places. Ink is
      // darker than the paper; the pattern's thin lines (drawn on screen by style rules) are not
      // counted, as they are never darker than the paper by more than their own contrast.
      const [paperColor, patternColor] = paperColors.map(rgbOf);
      const darker = Math.max(0, luminance(paperColor) - luminance(patternColor)) + 10;
      const toScreen = (x: number, y: number) => ({ x: x * paper.scale - (clip.x - paper.x), y: y * paper.scale - (clip.y - paper.y) });
      for (const box of marks) {
        const right = Math.min(box.x + box.width, item.x - 4);
        const corner = toScreen(box.x - 4, box.y - 4);
        const rect = { ...corner, width: (right - box.x + 4) * paper.scale, height: (box.height + 8) * paper.scale };
        const { overlap, marked } = markOverlap(shrunk, screen, paperColor, rect, darker);
        expect(marked, `${box.what} on ${style}/${color}`).toBeGreaterThan(100);
        expect(overlap, `${box.what} on ${style}/${color}`).toBeGreaterThan(0.8);
      }
    }
  });

  test.each([
    ['a/b:c', 1, 'a_b_c-2.png'],
    ['未命名手稿', 0, '未命名手稿-1.png'],
    ['', 0, 'Velmoran白板手稿-1.png'],
    ['   ', 0, 'Velmoran白板-1.png'],
  ])('a board named "%s" exports its page at index %i as %s', async (name, pageIndex, fileName) => {
    const { page } = await session.openBoard();
    await page.evaluate(([boardName, index]) => {
      const app = window.quillexApp!;
      const board = structuredClone(app.model.state);
      board.name = boardName as string;
      board.pages.push(structuredClone(board.pages[0]));
      board.activePage = index as number;
      app.applyBoardState(board);
    }, [name, pageIndex]);
    expect((await exportThroughButton(page)).fileName).toBe(fileName);
  });

  test('a tall page is drawn smaller to stay within 6000 pixels, and the message says so', async () => {
    const { page } = await session.openBoard();
    await page.evaluate(() => {
      const app = window.quillexApp!;
      app.model.edit((edit) => edit.setHeight(9000), { undoable: false });
      app.resizeCanvas();
    });
    const [width, height] = await readApp<[number, number]>(page, '[app.logicalWidth, app.logicalHeight]');
    const scale = Math.min(2, 6000 / height, Math.sqrt(18e6 / (width * height)));
    const exported = await exportThroughButton(page);
    expect(exported.image.height).toBe(6000);
    expect(exported.image.width).toBe(Math.floor(width * scale + 1e-9));
    expect(exported.message).toBe(`已导出 PNG（${Math.round(scale * 100)}%）`);
  });

  test('a picture whose stored raster is gone is left out, and the export still succeeds', async () => {
    const { page } = await session.openBoard();
    await importThroughButton(page, [pngFile('kept.png', makePng(300, 200, PICTURE)), pngFile('lost.png', makePng(300, 200, [200, 30, 30]))]);
    const [kept, lost] = await page.evaluate(async () => {
      const app = window.quillexApp!;
      const items = app.page.imports.map((item) => ({ ...item }));
      // As if the picture's blob had been cleared from storage.
      app.model.edit((edit) => edit.replaceImports(items.map((item, i) => (i === 1 ? { ...item, assetId: 'asset-gone' } : item))), { undoable: false });
      return items;
    });
    const exported = await exportThroughButton(page);
    expect(exported.message).toBe('已导出 PNG（200%）');
    const at = (x: number, y: number) => pixelAt(exported.image, x * 2, y * 2);
    expect(colorDistance(at(kept.x + kept.width / 2, kept.y + kept.height / 2), PICTURE)).toBeLessThanOrEqual(2);
    expect(colorDistance(at(lost.x + lost.width / 2, lost.y + lost.height / 2), rgbOf('#ffffff'))).toBe(0);
  });

  test('only committed ink is exported, and a second press while exporting makes no second file', async () => {
    const { page, input } = await session.openBoard();
    const paper = await paperBox(page);
    const at = (x: number, y: number) => ({ x: paper.x + x * paper.scale, y: paper.y + y * paper.scale });
    await input.stroke(wave(at(100, 200).x, at(100, 200).y, 300 * paper.scale));
    // A second stroke is still under the pen while the button is pressed twice.
    await input.press(at(100, 500));
    for (let i = 1; i <= 20; i++) await input.move(at(100 + i * 15, 500 + (i % 2) * 10));
    let downloads = 0;
    page.on('download', () => downloads++);
    const download = page.waitForEvent('download');
    const toasts = await page.evaluate(async () => {
      const app = window.quillexApp!;
      const seen: string[] = [];
      const toast = document.getElementById('toast')!;
      const observer = new MutationObserver(() => seen.push(toast.textContent ?? ''));
      observer.observe(toast, { childList: true, characterData: true, subtree: true });
      const first = app.exportPNG();
      await app.exportPNG();
      await first;
      observer.disconnect();
      return seen;
    });
    await input.release(at(400, 500));
    await page.waitForTimeout(300);
    expect(toasts).toEqual(['正在导出 PNG，请稍候', '已导出 PNG（200%）']);
    expect(downloads).toBe(1);
    expect(await readApp(page, 'app.page.strokes.length')).toBe(2);
    const image = PNG.sync.read(await downloadedBytes(await download));
    const inkAlong = (y: number) => {
      let dark = 0;
      for (let x = 100; x <= 400; x += 0.5) {
        for (let dy = -25; dy <= 25; dy += 0.5) if (luminance(pixelAt(image, x * 2, (y + dy) * 2)) < 128) dark++;
      }
      return dark;
    };
    expect(inkAlong(200)).toBeGreaterThan(50);
    expect(inkAlong(505)).toBe(0);
  });

  test('a folder granted for this visit receives the file; the settings dialog names it', async () => {
    const { page } = await session.openBoard();
    await page.click('#settingsBtn');
    await expect.poll(() => page.textContent('#exportPathStatus')).toBe('浏览器下载目录（由浏览器设置）');
    expect(await page.textContent('#recordingPathStatus')).toBe('浏览器下载目录（由浏览器设置）');
    // A click on the dialog's own padding keeps it open; one on the backdrop closes it.
    const box = (await page.locator('#settingsDialog').boundingBox())!;
    await page.mouse.click(box.x + 6, box.y + box.height - 6);
    expect(await page.evaluate(() => (document.getElementById('settingsDialog') as HTMLDialogElement).open)).toBe(true);
    await page.mouse.click(box.x + box.width + 20, box.y + box.height / 2);
    expect(await page.evaluate(() => (document.getElementById('settingsDialog') as HTMLDialogElement).open)).toBe(false);

    // The browser's own private folder stands in for the one the folder picker would grant.
    const saved = await page.evaluate(async () => {
      const app = window.quillexApp!;
      const root = await navigator.storage.getDirectory();
      const folder = await root.getDirectoryHandle('课堂导出', { create: true });
      app.outputDirectoryHandles.export = folder;
      app.updateOutputPathStatus();
      await app.exportPNG();
      const file = await (await folder.getFileHandle('未命名手稿-1.png')).getFile();
      return {
        message: document.getElementById('toast')!.textContent,
        label: document.getElementById('exportPathStatus')!.textContent,
        signature: Array.from(new Uint8Array(await file.slice(0, 8).arrayBuffer())),
        size: await createImageBitmap(file).then((bitmap) => [bitmap.width, bitmap.height]),
        expected: [Math.floor(app.logicalWidth * 2), Math.floor(app.logicalHeight * 2)],
      };
    });
    expect(saved.message).toBe('已导出并保存到 课堂导出/未命名手稿-1.png');
    expect(saved.label).toBe('课堂导出（本次会话）');
    expect(saved.signature).toEqual([137, 80, 78, 71, 13, 10, 26, 10]);
    expect(saved.size).toEqual(saved.expected);
  });
});
