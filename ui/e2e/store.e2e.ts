// The local board store in a real browser: boards survive reloads (even one
// right after a stroke), the documents dialog creates, lists, opens and
// deletes documents, and a broken database or storage never loses the board.
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { readApp as app, readStrokes as strokes, useBoardSession, type Board } from './board-session';
import { makePng, pngFile } from './fixtures/make-image';
import { importThroughButton, readImports } from './import-session';
import { wave } from './input';

const session = useBoardSession();

async function drawStroke({ input, box }: Board, row = 0): Promise<void> {
  await input.stroke(wave(box.x + 300, box.y + 200 + row * 120, 250, 16), { pointerType: 'mouse' });
}

async function reload(page: Page): Promise<void> {
  await page.reload();
  await page.waitForSelector('html[data-engine="ready"]');
  await page.waitForSelector('html[data-board="ready"]');
}

const savedText = (page: Page) => page.locator('#saveState').textContent();
/** Waits for a toast: the dialog's actions show theirs after their saves finish. */
const toastShows = (page: Page, text: string) =>
  page.waitForFunction((expected) => document.getElementById('toast')!.textContent === expected, text);
const waitSaved = (page: Page) => page.waitForFunction(() => document.getElementById('saveState')!.textContent === '已保存到本机');

/** An IndexedDB that cannot be opened: the database already exists at a newer version. */
const BREAK_DATABASE = () => {
  if (sessionStorage.getItem('broken-db')) return;
  sessionStorage.setItem('broken-db', '1');
  indexedDB.open('quillex-assets-v1', 9);
};

/**
 * The board reloaded with a database that cannot be opened (and `alsoBefore`
 * run after that at every page start); its live layer's box measured again.
 */
async function withBrokenDatabase(board: Board, alsoBefore?: () => void): Promise<Board> {
  await board.context.addInitScript(BREAK_DATABASE);
  if (alsoBefore) await board.context.addInitScript(alsoBefore);
  await reload(board.page);
  return { ...board, box: (await board.page.locator('#liveCanvas').boundingBox())! };
}

describe('saving', () => {
  test('strokes survive a reload, also one right after the stroke', async () => {
    const board = await session.openBoard();
    const { page } = board;
    await drawStroke(board, 0);
    await waitSaved(page);
    await drawStroke(board, 1);
    const ids = (await strokes(page)).map((s) => s.id);
    await reload(page); // well within the 380 ms autosave delay
    await page.waitForFunction((count) => window.quillexApp!.page.strokes.length === count, ids.length);
    expect((await strokes(page)).map((s) => s.id)).toEqual(ids);
    expect(await page.locator('#committedStrokeLayer path').count()).toBe(2);
    expect(await app(page, 'app.history.undoStack.length')).toBe(0);
  });

  test('each stroke is stored once beside a small record; erasing drops it, and the board reads back the same', async () => {
    const board = await session.openBoard();
    const { page } = board;
    for (let row = 0; row < 3; row++) await drawStroke(board, row);
    await page.waitForFunction(() => document.getElementById('saveState')!.textContent === '已保存到本机');
    const documentId = await app<string>(page, 'app.state.documentId');
    // The stroke store's entries of this document, through a real key range.
    const storedStrokes = () =>
      page.evaluate(
        (documentId) =>
          new Promise<number>((resolve, reject) => {
            const opening = indexedDB.open('quillex-assets-v1');
            opening.onerror = () => reject(opening.error);
            opening.onsuccess = () => {
              const range = IDBKeyRange.bound([documentId], [documentId, []]);
              const count = opening.result.transaction('strokes').objectStore('strokes').count(range);
              count.onsuccess = () => resolve(count.result);
              count.onerror = () => reject(count.error);
            };
          }),
        documentId,
      );
    expect(await storedStrokes()).toBe(3);
    const before = await strokes(page);

    await reload(page);
    expect(await strokes(page)).toEqual(before);
    await drawStroke(board, 3);
    await page.evaluate(() => window.quillexApp!.saveNow());
    expect(await storedStrokes()).toBe(4);
    await page.evaluate(() => {
      const app = window.quillexApp!;
      app.model.edit((edit) => edit.removeStrokes([app.page.strokes[0]]));
      return app.saveNow();
    });
    expect(await storedStrokes()).toBe(3);
    const after = await strokes(page);
    await reload(page);
    expect(await strokes(page)).toEqual(after);
  });

  test('a database that cannot be opened: the fallback key takes the board', async () => {
    const board = await session.openBoard();
    const { page } = board;
    const fresh = await withBrokenDatabase(board);
    await drawStroke(fresh);
    await waitSaved(page);
    const stored = JSON.parse((await page.evaluate(() => localStorage.getItem('quillex-whiteboard-v3')))!);
    expect(stored.pages[0].strokes).toHaveLength(1);
    await reload(page);
    expect(await app(page, 'app.page.strokes.length')).toBe(1);
  });

  test('database and local storage both refused: the user is told and nothing is lost', async () => {
    const board = await session.openBoard();
    const { page } = board;
    const fresh = await withBrokenDatabase(board, () => {
      Storage.prototype.setItem = () => {
        throw new DOMException('full', 'QuotaExceededError');
      };
    });
    await drawStroke(fresh);
    await page.waitForFunction(() => document.getElementById('saveState')!.textContent === '本机存储不可用');
    await toastShows(page, '无法写入本机存储，请检查浏览器隐私设置');
    expect(await app(page, 'app.page.strokes.length')).toBe(1);
    await drawStroke(fresh, 1); // the next change tries again and keeps the board
    expect(await app(page, 'app.page.strokes.length')).toBe(2);
    expect(await savedText(page)).not.toBe('已保存到本机');
  });
});

describe('documents dialog', () => {
  test('the first start lists one untitled document of one page', async () => {
    const { page } = await session.openBoard();
    await page.click('#documentsBtn');
    await page.waitForSelector('#documentsList .document-row');
    const rows = page.locator('#documentsList .document-row');
    expect(await rows.count()).toBe(1);
    expect(await rows.locator('strong').textContent()).toBe('未命名手稿');
    expect(await rows.locator('.document-badge').textContent()).toBe('1');
    expect(await rows.locator('.document-action').textContent()).toBe('当前');
    expect(await rows.locator('.document-delete').count()).toBe(0);
  });

  test('creates, opens and deletes documents; a cancelled confirm keeps the document', async () => {
    const board = await session.openBoard();
    const { page } = board;
    await page.fill('#boardName', '第一课');
    await drawStroke(board);
    const first = await app<string>(page, 'app.state.documentId');
    await page.click('#documentsBtn');
    await page.click('#newDocumentBtn');
    await toastShows(page, '已新建空白文稿，原文稿仍保存在本机');
    expect(await page.locator('#documentsDialog').isVisible()).toBe(false);
    expect(await app(page, '[app.page.strokes.length, app.state.name]')).toEqual([0, '未命名手稿']);
    expect(await page.locator('#boardName').inputValue()).toBe('未命名手稿');

    await page.click('#documentsBtn');
    await page.waitForFunction(() => document.querySelectorAll('#documentsList .document-row').length === 2);
    const firstRow = page.locator('#documentsList .document-row', { hasText: '第一课' });
    page.once('dialog', (dialog) => void dialog.dismiss());
    await firstRow.locator('.document-delete').click();
    await page.waitForTimeout(200);
    expect(await page.locator('#documentsList .document-row').count()).toBe(2);

    await firstRow.locator('.document-open').click();
    await page.waitForFunction((id) => window.quillexApp!.state.documentId === id, first);
    await toastShows(page, '已切换文稿');
    expect(await app(page, '[app.page.strokes.length, app.state.name]')).toEqual([1, '第一课']);
    expect(await page.locator('#committedStrokeLayer path').count()).toBe(1);

    await page.click('#documentsBtn');
    await page.waitForFunction(() => document.querySelectorAll('#documentsList .document-row').length === 2);
    const otherRow = page.locator('#documentsList .document-row:not(.active)');
    page.once('dialog', (dialog) => {
      expect(dialog.message()).toBe('确定删除“未命名手稿”吗？删除后无法恢复。');
      void dialog.accept();
    });
    await otherRow.locator('.document-delete').click();
    await page.waitForFunction(() => document.querySelectorAll('#documentsList .document-row').length === 1);
    await toastShows(page, '本机文稿已删除');

    // The board open at reload is the one saved last.
    await page.keyboard.press('Escape');
    await waitSaved(page);
    await reload(page);
    expect(await app(page, '[app.state.documentId, app.page.strokes.length]')).toEqual([first, 1]);
  });

  test('a board that could not be saved is never left: "新建" and opening stop and say why', async () => {
    const board = await session.openBoard();
    const { page } = board;
    const fresh = await withBrokenDatabase(board);
    await drawStroke(fresh);
    const id = await app<string>(page, 'app.state.documentId');
    await page.click('#documentsBtn');
    await page.click('#newDocumentBtn');
    await toastShows(page, '当前文稿未能保存到本机，已停止切换，请检查浏览器隐私设置');
    expect(await app(page, '[app.state.documentId, app.page.strokes.length]')).toEqual([id, 1]);
    // The only copy of the board, the fallback key, still holds it.
    const stored = JSON.parse((await page.evaluate(() => localStorage.getItem('quillex-whiteboard-v3')))!);
    expect([stored.documentId, stored.pages[0].strokes.length]).toEqual([id, 1]);
    expect(await page.locator('#documentsDialog').isVisible()).toBe(true);
  });

  test('a newer fallback copy of another document does not replace "current", and is kept as its document', async () => {
    const board = await session.openBoard();
    const { page } = board;
    await drawStroke(board);
    await waitSaved(page);
    const other = await page.evaluate(() => {
      const copy = structuredClone(window.quillexApp!.state);
      copy.pages[0].strokes.push({ ...copy.pages[0].strokes[0], id: 'written-later' });
      copy.updatedAt = Date.now() + 60_000;
      return copy;
    });
    await page.click('#documentsBtn');
    await page.click('#newDocumentBtn');
    await toastShows(page, '已新建空白文稿，原文稿仍保存在本机');
    const current = await app<string>(page, 'app.state.documentId');
    await page.evaluate((text) => localStorage.setItem('quillex-whiteboard-v3', text), JSON.stringify(other));
    await reload(page);
    expect(await app(page, '[app.state.documentId, app.page.strokes.length]')).toEqual([current, 0]);
    await page.click('#documentsBtn');
    await page.locator('#documentsList .document-row:not(.active) .document-open').click();
    await toastShows(page, '已切换文稿');
    expect(await app(page, 'app.page.strokes.map((s) => s.id).at(-1)')).toBe('written-later');
  });

  test('ink written while the stored board is still being read is refused with a message, never lost later', async () => {
    const board = await session.openBoard();
    const { page, context } = board;
    await drawStroke(board);
    await waitSaved(page);
    // The store's worker script arrives late: the start-up read takes that long.
    let release = () => {};
    const held = new Promise<void>((done) => (release = done));
    await context.route(/board-store\.worker.*\.js$/, async (route) => {
      await held;
      await route.continue();
    });
    await page.reload();
    await page.waitForSelector('html[data-board="loading"]');
    const box = (await page.locator('#liveCanvas').boundingBox())!;
    await board.input.stroke(wave(box.x + 300, box.y + 450, 200, 12), { pointerType: 'mouse' });
    expect(await page.locator('#toast').textContent()).toBe('正在读取本机文稿…');
    expect(await app(page, 'app.page.strokes.length')).toBe(0);
    release();
    await page.waitForSelector('html[data-board="ready"]');
    expect(await app(page, 'app.page.strokes.length')).toBe(1);
    await board.input.stroke(wave(box.x + 300, box.y + 450, 200, 12), { pointerType: 'mouse' });
    expect(await app(page, 'app.page.strokes.length')).toBe(2);
  });
});

/** Runs `body` over the board database inside the page and answers what it resolves. */
function inDatabase<T, A>(page: Page, body: (db: IDBDatabase, arg: A) => Promise<T>, arg: A): Promise<T> {
  // Evaluated as one expression: the page's policy refuses new Function() inside it.
  return page.evaluate(`new Promise((resolve, reject) => {
    const opening = indexedDB.open('quillex-assets-v1');
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => (${body.toString()})(opening.result, ${JSON.stringify(arg)}).then(resolve, reject);
  })`) as Promise<T>;
}

const assetKeys = (page: Page) =>
  inDatabase(page, (db) => new Promise<string[]>((resolve) => {
    const keys = db.transaction('assets').objectStore('assets').getAllKeys();
    keys.onsuccess = () => resolve((keys.result as string[]).sort());
  }), null);

/** Stores a small picture under each key, as an import run killed before its placement leaves it. */
const putAssets = (page: Page, keys: string[]) =>
  inDatabase(page, (db, keys) => new Promise<void>((resolve, reject) => {
    const transaction = db.transaction('assets', 'readwrite');
    for (const key of keys) transaction.objectStore('assets').put(new Blob(['not placed'], { type: 'image/png' }), key);
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
  }), keys);

const putBoardRecord = (page: Page, key: string, value: unknown) =>
  inDatabase(page, (db, [key, value]) => new Promise<void>((resolve, reject) => {
    const transaction = db.transaction('boards', 'readwrite');
    transaction.objectStore('boards').put(value, key);
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
  }), [key, value] as const);

const readBoardRecord = (page: Page, key: string) =>
  inDatabase(page, (db, key) => new Promise<unknown>((resolve) => {
    const read = db.transaction('boards').objectStore('boards').get(key);
    read.onsuccess = () => resolve(read.result);
  }), key);

/** The colour on screen at the middle of the first import item of the page shown. */
async function colourAtFirstImport(page: Page): Promise<number[]> {
  await page.waitForFunction(() => document.querySelectorAll('#documentLayer .document-layer-item').length > 0);
  await page.waitForTimeout(100);
  const spot = await page.evaluate(() => {
    const item = window.quillexApp!.page.imports[0];
    const paper = document.getElementById('paper')!.getBoundingClientRect();
    const scale = paper.width / window.quillexApp!.logicalWidth;
    return { x: paper.left + (item.x + item.width / 2) * scale, y: paper.top + (item.y + item.height / 2) * scale };
  });
  const { PNG } = await import('pngjs');
  const image = PNG.sync.read(await page.screenshot());
  const i = (Math.round(spot.y) * image.width + Math.round(spot.x)) * 4;
  return [image.data[i], image.data[i + 1], image.data[i + 2]];
}

const near = (colour: number[], expected: number[]) => colour.every((v, i) => Math.abs(v - expected[i]) <= 12);

describe('pictures no board names', () => {
  test('are removed at the next start; those of every document, and of a record that cannot be read, stay and are drawn', async () => {
    const RED: [number, number, number] = [220, 30, 30];
    const BLUE: [number, number, number] = [20, 60, 220];
    const board = await session.openBoard();
    const { page } = board;
    await importThroughButton(page, [pngFile('red.png', makePng(400, 300, RED))]);
    const [red] = await readImports(page);
    const firstId = await app<string>(page, 'app.state.documentId');
    // A second document with its own picture: the first one is then stored only under its own key.
    await page.click('#documentsBtn');
    await page.click('#newDocumentBtn');
    await toastShows(page, '已新建空白文稿，原文稿仍保存在本机');
    await importThroughButton(page, [pngFile('blue.png', makePng(400, 300, BLUE))]);
    const [blue] = await readImports(page);
    await page.evaluate(() => window.quillexApp!.saveNow());

    // What killed runs left, and a record no version can read that names a picture somewhere.
    const orphans = ['orphan-1', 'orphan-2', 'orphan-3'];
    await putAssets(page, [...orphans, 'named-by-damage']);
    await putBoardRecord(page, 'document:damaged', { state: { documentId: 'damaged', pages: 'not a list', legacy: [{ picture: 'named-by-damage' }] }, savedAt: 1 });
    const kept = [red.assetId, blue.assetId, 'named-by-damage'].sort();
    expect(await assetKeys(page)).toEqual([...kept, ...orphans].sort());

    await reload(page);
    await expect.poll(() => assetKeys(page), { timeout: 10_000 }).toEqual(kept);
    // The pictures are drawn from the store, after another start too, in either document.
    await reload(page);
    expect(near(await colourAtFirstImport(page), BLUE)).toBe(true);
    await page.click('#documentsBtn');
    await page.locator('#documentsList .document-row:not(.active) .document-open').click();
    await toastShows(page, '已切换文稿');
    expect(await app(page, 'app.state.documentId')).toBe(firstId);
    expect(near(await colourAtFirstImport(page), RED)).toBe(true);
    expect(await assetKeys(page)).toEqual(kept);
  });
});

describe('safe start', () => {
  test('after failed starts the page opens a blank new document and leaves every stored board as it was', async () => {
    const board = await session.openBoard();
    const { page } = board;
    await page.fill('#boardName', '第一课');
    await drawStroke(board);
    await page.waitForFunction(() => window.quillexApp!.page.strokes.length === 1);
    await page.evaluate(() => window.quillexApp!.saveNow());
    const first = await app<string>(page, 'app.state.documentId');
    const record = await readBoardRecord(page, `document:${first}`);
    // A copy the last run left in local storage (written while it was closing).
    await page.evaluate(() => localStorage.setItem('quillex-whiteboard-v3', JSON.stringify(window.quillexApp!.state)));
    const copy = await page.evaluate(() => localStorage.getItem('quillex-whiteboard-v3'));

    await page.goto(`${session.url()}?safe-start=1`);
    await page.waitForSelector('html[data-board="ready"]');
    expect(await page.locator('#toast').textContent()).toBe('上次启动未能完成，已打开空白白板；原有白板已保留');
    expect(await app(page, 'app.page.strokes.length')).toBe(0);
    expect(await app(page, 'app.state.documentId')).not.toBe(first);
    await waitSaved(page);
    expect(await readBoardRecord(page, `document:${first}`)).toEqual(record);
    expect(await page.evaluate(() => localStorage.getItem('quillex-whiteboard-v3'))).toBe(copy);
    // Reloading now is an ordinary start: no second blank document.
    expect(page.url()).not.toContain('safe-start');

    // The stored board is listed and opens with its stroke.
    await page.click('#documentsBtn');
    await page.waitForFunction(() => document.querySelectorAll('#documentsList .document-row').length === 2);
    const firstRow = page.locator('#documentsList .document-row', { hasText: '第一课' });
    await firstRow.locator('.document-open').click();
    await toastShows(page, '已切换文稿');
    expect(await app(page, '[app.state.documentId, app.page.strokes.length]')).toEqual([first, 1]);
  });
});
