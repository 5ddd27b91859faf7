// Pictures imported as a user does it: through the rail's "导入" button and
// its file chooser, or pasted, then shown through tiles, undone, reloaded.
import { describe, expect, test } from 'vitest';
import { readApp, useBoardSession } from './board-session';
import { makeHugePngHeader, makePng, pngFile } from './fixtures/make-image';
import { importThroughButton, readImports, readToast, waitForImportEnd } from './import-session';

const session = useBoardSession();

const RED: [number, number, number] = [220, 30, 30];
const BLUE: [number, number, number] = [20, 60, 220];
const GREEN: [number, number, number] = [20, 170, 60];

describe('image import', () => {
  test('three pictures form one centred column below the top of the view, show through tiles, and go with one undo', async () => {
    const { page } = await session.openBoard();
    // Scroll a little first: the column starts below what the user sees, not at the page's top.
    await page.evaluate(() => window.quillexApp!.scrollArea().scrollBy(0, 300));
    await page.waitForTimeout(100);
    const visibleTop = await readApp<number>(page, 'app.getVisibleCanvasRect().y');
    const width = await readApp<number>(page, 'app.logicalWidth');
    await importThroughButton(page, [
      pngFile('small.png', makePng(100, 50, RED)),
      pngFile('wide.png', makePng(5000, 40, BLUE)),
      pngFile('mid.png', makePng(600, 300, GREEN, { size: 60, rgb: RED })),
    ]);
    const items = await readImports(page);
    expect(items.map((item) => [item.name, item.type, item.groupIndex, item.sourcePixelWidth, item.sourcePixelHeight])).toEqual([
      ['small.png', 'image', 0, 100, 50],
      ['wide.png', 'image', 0, 5000, 40],
      ['mid.png', 'image', 0, 600, 300],
    ]);
    // Each picture is its own group; widths stay inside the band of the page's width.
    expect(new Set(items.map((item) => item.groupId)).size).toBe(3);
    expect(items[0].width).toBeCloseTo(0.46 * width, 6);
    expect(items[1].width).toBeCloseTo(0.9 * width, 6);
    expect(items[2].width).toBe(Math.min(0.9 * width, Math.max(0.46 * width, 600)));
    expect(items[0].y).toBeCloseTo(visibleTop + 42, 6);
    expect(items[1].y).toBeCloseTo(items[0].y + items[0].height + 32, 6);
    expect(items[2].y).toBeCloseTo(items[1].y + items[1].height + 32, 6);
    for (const item of items) expect(item.x).toBeCloseTo((width - item.width) / 2, 6);
    expect(await readToast(page)).toBe('已导入 3 个文件，可以直接在上面书写');
    expect(await readApp(page, 'app.tool')).toBe('select');
    expect(await readApp(page, 'app.selectedImportId')).toBe(items[2].assetId);

    // The pictures' pixels are on screen where the items are.
    // 1 tile for the small picture, 5 across the 5000-pixel one, 1 for the last.
    await page.waitForFunction(() => document.querySelectorAll('#documentLayer .document-layer-item').length === 7);
    const spot = await page.evaluate((item) => {
      const paper = document.getElementById('paper')!.getBoundingClientRect();
      const scale = paper.width / window.quillexApp!.logicalWidth;
      // Well inside the edges, clear of the selection's outline and handles.
      return { markX: paper.left + (item.x + 30) * scale, markY: paper.top + (item.y + 30) * scale, restX: paper.left + (item.x + item.width - 60) * scale, restY: paper.top + (item.y + item.height / 2) * scale };
    }, items[2]);
    const shot = await page.screenshot();
    const { PNG } = await import('pngjs');
    const image = PNG.sync.read(shot);
    const pixel = (x: number, y: number) => {
      const i = (Math.round(y) * image.width + Math.round(x)) * 4;
      return [image.data[i], image.data[i + 1], image.data[i + 2]];
    };
    const near = (a: number[], b: number[]) => a.every((v, i) => Math.abs(v - b[i]) <= 12);
    expect(near(pixel(spot.markX, spot.markY), RED)).toBe(true);
    expect(near(pixel(spot.restX, spot.restY), GREEN)).toBe(true);

    await page.keyboard.press('Control+z');
    expect(await readImports(page)).toEqual([]);
    await page.waitForFunction(() => document.querySelectorAll('#documentLayer .document-layer-item').length === 0);
    await page.keyboard.press('Control+y');
    expect((await readImports(page)).map((item) => item.assetId)).toEqual(items.map((item) => item.assetId));
  });

  const badFiles = [
    { file: { name: 'notes.md', mimeType: 'text/markdown', buffer: Buffer.from('# hi') }, message: '暂不支持 .md 文件' },
    { file: { name: 'README', mimeType: '', buffer: Buffer.from('read me') }, message: '暂不支持 .readme 文件' },
    { file: { name: 'scan.', mimeType: '', buffer: Buffer.from('?') }, message: '暂不支持 该 文件' },
    { file: pngFile('empty.png', Buffer.alloc(0)), message: '图片无法读取：empty.png' },
    { file: pngFile('noise.png', Buffer.from('this is not a picture at all')), message: '图片无法读取：noise.png' },
    { file: pngFile('huge.png', makeHugePngHeader(30000, 30000)), message: '图片尺寸过大（30000 × 30000 像素），请缩小到 5000 万像素以内再导入' },
  ];

  test('each bad file gives its message and leaves the board, history and the store as they were', async () => {
    const { page } = await session.openBoard();
    for (const { file, message } of badFiles) {
      await importThroughButton(page, [file]);
      expect(await readToast(page), file.name).toBe(message);
      expect(await readImports(page)).toEqual([]);
      expect(await readApp(page, 'app.history.undoStack.length')).toBe(0);
      expect(await readApp(page, 'app.tool')).toBe('pen');
    }
  });

  test('a picture before an unsupported file stays, the failure is shown, and one undo takes the picture back', async () => {
    const { page } = await session.openBoard();
    await importThroughButton(page, [pngFile('first.png', makePng(300, 200, BLUE)), { name: 'slides.key', mimeType: '', buffer: Buffer.from('x') }]);
    expect(await readToast(page)).toBe('暂不支持 .key 文件');
    expect((await readImports(page)).map((item) => item.name)).toEqual(['first.png']);
    await page.keyboard.press('Control+z');
    expect(await readImports(page)).toEqual([]);
  });

  test('a pasted picture is imported with its clipboard name; a text paste into the name field is left alone', async () => {
    const { page } = await session.openBoard();
    const before = Date.now();
    // A real paste: the picture goes on the system clipboard and Ctrl+V pastes it.
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.evaluate(async (bytes) => {
      const blob = new Blob([new Uint8Array(bytes)], { type: 'image/png' });
      await navigator.clipboard.write([new ClipboardItem({ 'image/png': blob })]);
    }, [...makePng(120, 80, GREEN)]);
    await page.locator('#liveCanvas').click({ position: { x: 400, y: 300 } });
    await page.keyboard.press('Control+v');
    await page.waitForFunction(() => window.quillexApp!.page.imports.length === 1);
    await waitForImportEnd(page);
    const [item] = await readImports(page);
    const match = /^剪贴板图片-(\d+)-1\.png$/.exec(item.name);
    expect(match).not.toBeNull();
    expect(Number(match![1])).toBeGreaterThanOrEqual(before);
    expect([item.sourcePixelWidth, item.sourcePixelHeight]).toEqual([120, 80]);

    await page.evaluate(() => navigator.clipboard.writeText('新的名字'));
    await page.locator('#boardName').fill('');
    await page.locator('#boardName').focus();
    await page.keyboard.press('Control+v');
    expect(await page.locator('#boardName').inputValue()).toBe('新的名字');
    expect(await readImports(page)).toHaveLength(1);
  });

  test('a reload keeps the items and their rasters; opening another board while tiles load leaves none cached', async () => {
    const { page } = await session.openBoard();
    await importThroughButton(page, [pngFile('kept.png', makePng(2500, 1200, BLUE))]);
    const [item] = await readImports(page);
    await page.evaluate(() => window.quillexApp!.saveNow());
    await page.reload();
    await page.waitForSelector('html[data-board="ready"]');
    expect((await readImports(page)).map((i) => i.assetId)).toEqual([item.assetId]);
    // 2500 × 1200 pixels make 3 × 2 tiles of at most 1024 pixels.
    await page.waitForFunction(() => document.querySelectorAll('#documentLayer .document-layer-item').length === 6);
    const keys = await page.evaluate(() => [...document.querySelectorAll<HTMLElement>('#documentLayer .document-layer-item')].map((e) => e.dataset.tileKey).sort());
    expect(keys).toEqual(['0:0', '0:1', '1:0', '1:1', '2:0', '2:1'].map((k) => `${item.assetId}:${k}`));

    // Forget the tiles, start loading them again, and open a new board before they land.
    const left = await page.evaluate(async () => {
      const app = window.quillexApp!;
      app.clearImportTileCache();
      app.renderImportedLayer();
      const pending = app.documentLayer.tiles.importTileLoadPending.size;
      await app.session.newDocument();
      await new Promise((done) => setTimeout(done, 500));
      return { pending, cached: app.documentLayer.tiles.importTileCache.size, shown: document.getElementById('documentLayer')!.children.length };
    });
    expect(left).toEqual({ pending: 6, cached: 0, shown: 0 });
  });

  test('a file dropped on the board is neither imported nor opened in place of the board', async () => {
    const { page } = await session.openBoard();
    const outcome = await page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(['x'], 'dropped.png', { type: 'image/png' }));
      const paper = document.getElementById('paper')!;
      const over = new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true });
      const drop = new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true });
      paper.dispatchEvent(over);
      paper.dispatchEvent(drop);
      return { overRefused: over.defaultPrevented && transfer.dropEffect === 'none', dropKept: drop.defaultPrevented, importing: window.quillexApp!.importing };
    });
    expect(outcome).toEqual({ overRefused: true, dropKept: true, importing: false });
    expect(await readImports(page)).toEqual([]);
  });
});
