// Damaged stored data in a real browser: the board opens with what can be
// read, within sane limits, its saves reach the database, and nothing that
// merely failed to read is ever deleted.
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { readApp as app, useBoardSession } from './board-session';
import { wave } from './input';

const session = useBoardSession();

const FALLBACK_KEY = 'quillex-whiteboard-v3';
/** The tallest sheet the web view lays out, in pixels. */
const LAYOUT_LIMIT_PX = 33_554_431;

/** A board as a session that went wrong left it in local storage: a field 5,000 levels deep and a page 1e308 tall. */
function damagedCopy(): string {
  const points = Array.from({ length: 30 }, (_, i) => ({
    x: 200 + i * 8, y: 300 + Math.sin(i / 4) * 30, time: 1000 + i * 8, pressure: 0.5, tiltX: 0, tiltY: 0, pointerType: 'mouse', velocity: 0.1,
  }));
  const stroke = (id: string) => ({ id, style: 'pen', color: '#1f2937', size: 4, points, rawPoints: points, completed: true });
  const board = {
    documentId: 'damaged-1', name: '旧手稿', createdAt: 1000, updatedAt: Date.now(), activePage: 0, coordinateWidth: 1276,
    mediaDevices: { cameraId: '', microphoneId: '' },
    pages: [{ id: 'p1', paper: 'grid', background: 'white', height: 1e308, autoBlankPageAdded: false, strokes: [stroke('a'), stroke('b')], shapes: [], imports: [] }],
  };
  const deep = `${'{"inner":'.repeat(4999)}{"end":true}${'}'.repeat(4999)}`;
  return `${JSON.stringify(board).slice(0, -1)},"legacy":${deep}}`;
}

describe('a damaged local copy', () => {
  test('opens with its strokes, a sheet the web view can lay out, and saves to the database', async () => {
    const context = await session.browser().newContext({ viewport: { width: 1440, height: 900 } });
    try {
      await context.addInitScript(
        ([key, text]) => {
          if (sessionStorage.getItem('copy-planted')) return;
          sessionStorage.setItem('copy-planted', '1');
          localStorage.setItem(key, text);
        },
        [FALLBACK_KEY, damagedCopy()],
      );
      const { page } = await session.openBoard(undefined, { context });
      expect(await app(page, 'app.state.documentId')).toBe('damaged-1');
      expect(await app(page, 'app.page.strokes.map((s) => s.id)')).toEqual(['a', 'b']);
      expect(await app(page, "'legacy' in app.state")).toBe(false);
      expect(await page.locator('#toast').textContent()).toBe('部分内容无法读取，已保留可读取的部分');
      const sheetHeight = await page.evaluate(() => document.getElementById('paperShadow')!.getBoundingClientRect().height);
      expect(sheetHeight).toBeGreaterThan(0);
      expect(sheetHeight).toBeLessThan(LAYOUT_LIMIT_PX);

      await page.waitForFunction(() => document.getElementById('saveState')!.textContent === '已保存到本机');
      const stored = await page.evaluate(
        () =>
          new Promise<{ documentId: string; strokes: number; legacy: boolean }>((resolve, reject) => {
            const opening = indexedDB.open('quillex-assets-v1');
            opening.onerror = () => reject(opening.error);
            opening.onsuccess = () => {
              const read = opening.result.transaction('boards').objectStore('boards').get('current');
              read.onerror = () => reject(read.error);
              read.onsuccess = () => {
                const { state, strokeKeys } = read.result;
                // The record names its strokes; they are kept one by one beside it.
                resolve({ documentId: state.documentId, strokes: strokeKeys[0].length, legacy: 'legacy' in state });
              };
            };
          }),
      );
      expect(stored).toEqual({ documentId: 'damaged-1', strokes: 2, legacy: false });
      expect(await page.evaluate((key) => localStorage.getItem(key), FALLBACK_KEY)).toBeNull();
    } finally {
      await context.close();
    }
  });

  test('a stored board that cannot be read at all is said so, and its record is kept', async () => {
    const { page } = await session.openBoard();
    await page.waitForFunction(() => document.getElementById('saveState')!.textContent === '已保存到本机');
    const putRecord = ([key, value]: [string, unknown]) =>
      new Promise<void>((resolve, reject) => {
        const opening = indexedDB.open('quillex-assets-v1');
        opening.onerror = () => reject(opening.error);
        opening.onsuccess = () => {
          const transaction = opening.result.transaction('boards', 'readwrite');
          const boards = transaction.objectStore('boards');
          boards.put(value, key);
          transaction.oncomplete = () => resolve();
          transaction.onerror = () => reject(transaction.error);
        };
      });
    const readRecord = (key: string) =>
      new Promise<unknown>((resolve, reject) => {
        const opening = indexedDB.open('quillex-assets-v1');
        opening.onerror = () => reject(opening.error);
        opening.onsuccess = () => {
          const read = opening.result.transaction('boards').objectStore('boards').get(key);
          read.onsuccess = () => resolve(read.result);
          read.onerror = () => reject(read.error);
        };
      });
    const unreadable = { state: { documentId: 'kept', pages: 'not a list' }, savedAt: 5 };
    // A record nested too deeply for the store's worker to copy reads back as nothing there.
    const deep = await page.evaluate(() => {
      let field: Record<string, unknown> = { end: true };
      for (let i = 0; i < 2500; i++) field = { inner: field };
      const state = { ...structuredClone(window.quillexApp!.state), documentId: 'deep', legacy: field };
      return new Promise<boolean>((resolve) => {
        const opening = indexedDB.open('quillex-assets-v1');
        opening.onsuccess = () => {
          const transaction = opening.result.transaction('boards', 'readwrite');
          transaction.objectStore('boards').put({ state, savedAt: 6 }, 'document:deep');
          transaction.oncomplete = () => resolve(true);
          transaction.onerror = () => resolve(false);
        };
      });
    });
    expect(deep).toBe(true);
    // "current" is always a copy of the document's own record.
    await page.evaluate(putRecord, ['current', unreadable] as [string, unknown]);
    await page.evaluate(putRecord, ['document:kept', unreadable] as [string, unknown]);
    await page.reload();
    await page.waitForSelector('html[data-board="ready"]');
    expect(await page.locator('#toast').textContent()).toBe('本机文稿无法读取，原记录已保留');
    expect(await app(page, 'app.state.documentId')).not.toBe('kept');
    // Later saves write the board in memory as its own document beside the unreadable one.
    await page.waitForFunction(() => document.getElementById('saveState')!.textContent === '已保存到本机');
    expect(await page.evaluate(readRecord, 'document:kept')).toEqual(unreadable);

    // The deep one, made "current" by hand, cannot be read by the store either: said so, never saved over.
    await page.evaluate(() => new Promise<void>((resolve) => {
      const opening = indexedDB.open('quillex-assets-v1');
      opening.onsuccess = () => {
        const boards = opening.result.transaction('boards', 'readwrite').objectStore('boards');
        const read = boards.get('document:deep');
        read.onsuccess = () => {
          boards.put(read.result, 'current');
          boards.transaction.oncomplete = () => resolve();
        };
      };
    }));
    await page.reload();
    await page.waitForSelector('html[data-board="ready"]');
    expect(await page.locator('#toast').textContent()).toBe('本机文稿无法读取，原记录已保留');
    await page.waitForFunction(() => document.getElementById('saveState')!.textContent === '已保存到本机');
    expect(await page.evaluate(() => new Promise<number>((resolve) => {
      const opening = indexedDB.open('quillex-assets-v1');
      opening.onsuccess = () => {
        const count = opening.result.transaction('boards').objectStore('boards').count('document:deep');
        count.onsuccess = () => resolve(count.result);
      };
    }))).toBe(1);
  });
});

/** The stroke store's entries of a document, by stroke key, as stored. */
const storedStrokes = (page: Page, documentId: string) =>
  page.evaluate(
    (documentId) =>
      new Promise<Record<string, unknown>>((resolve, reject) => {
        const opening = indexedDB.open('quillex-assets-v1');
        opening.onerror = () => reject(opening.error);
        opening.onsuccess = () => {
          const store = opening.result.transaction('strokes').objectStore('strokes');
          const range = IDBKeyRange.bound([documentId], [documentId, []]);
          const keys = store.getAllKeys(range);
          const values = store.getAll(range);
          values.onsuccess = () => resolve(Object.fromEntries(keys.result.map((key, i) => [(key as string[])[1], values.result[i]])));
          values.onerror = () => reject(values.error);
        };
      }),
    documentId,
  );

describe('damaged stroke entries', () => {
  test('one entry claiming 10^9 samples and one without columns: every other stroke loads, and no save deletes either', async () => {
    const board = await session.openBoard();
    const { page, input, box } = board;
    await input.stroke(wave(box.x + 300, box.y + 200, 250, 16), { pointerType: 'mouse' });
    // Seventy strokes, more than one part of a read, so the damaged entries share a part with good ones.
    await page.evaluate(() => {
      const app = window.quillexApp!;
      const [first] = app.page.strokes;
      const copies = Array.from({ length: 69 }, (_, i) => ({ ...first, id: `copy-${i}` }));
      app.model.edit((edit) => edit.addStrokes(copies));
      return app.saveNow();
    });
    const documentId = await app<string>(page, 'app.state.documentId');
    const stored = await storedStrokes(page, documentId);
    const keys = Object.keys(stored).sort();
    expect(keys).toHaveLength(70);
    const [hugeKey, brokenKey] = [keys[5], keys[10]];
    const damagedIds = [hugeKey, brokenKey].map((key) => (stored[key] as { fields: { id: string } }).fields.id);
    const goodIds = (await app<string[]>(page, 'app.page.strokes.map((s) => s.id)')).filter((id) => !damagedIds.includes(id));
    expect(goodIds).toHaveLength(68);

    await page.evaluate(
      ([documentId, hugeKey, brokenKey]) =>
        new Promise<void>((resolve, reject) => {
          const opening = indexedDB.open('quillex-assets-v1');
          opening.onsuccess = () => {
            const transaction = opening.result.transaction('strokes', 'readwrite');
            const strokes = transaction.objectStore('strokes');
            const huge = strokes.get([documentId, hugeKey]);
            huge.onsuccess = () => {
              huge.result.lists.points.length = 1e9;
              strokes.put(huge.result, [documentId, hugeKey]);
            };
            const broken = strokes.get([documentId, brokenKey]);
            broken.onsuccess = () => {
              delete broken.result.lists.rawPoints.columns;
              strokes.put(broken.result, [documentId, brokenKey]);
            };
            transaction.oncomplete = () => resolve();
            transaction.onerror = () => reject(transaction.error);
          };
        }),
      [documentId, hugeKey, brokenKey],
    );
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.message));
    const reload = async () => {
      await page.reload();
      await page.waitForSelector('html[data-board="ready"]');
    };

    await reload();
    expect(await app(page, 'app.page.strokes.map((s) => s.id)')).toEqual(goodIds);
    expect(await page.locator('#toast').textContent()).toBe('部分内容无法读取，已保留可读取的部分');
    await page.waitForFunction((count) => document.querySelectorAll('#committedStrokeLayer path').length === count, 68);

    // A new stroke and a save: the good strokes are all stored, and so are the damaged entries, unchanged.
    const fresh = (await page.locator('#liveCanvas').boundingBox())!;
    await input.stroke(wave(fresh.x + 300, fresh.y + 500, 250, 16), { pointerType: 'mouse' });
    await page.evaluate(() => window.quillexApp!.saveNow());
    const ids = await app<string[]>(page, 'app.page.strokes.map((s) => s.id)');
    expect(ids.slice(0, 68)).toEqual(goodIds);
    expect(ids).toHaveLength(69);
    const afterSave = await storedStrokes(page, documentId);
    expect(Object.keys(afterSave)).toHaveLength(71);
    expect((afterSave[hugeKey] as { lists: { points: { length: number } } }).lists.points.length).toBe(1e9);
    expect(afterSave[brokenKey]).toHaveProperty('lists.rawPoints');
    expect(afterSave[brokenKey]).not.toHaveProperty('lists.rawPoints.columns');

    // The next start reads every good stroke again, still says part could not be read, and keeps it.
    await reload();
    expect(await app(page, 'app.page.strokes.map((s) => s.id)')).toEqual(ids);
    expect(await page.locator('#toast').textContent()).toBe('部分内容无法读取，已保留可读取的部分');
    await page.evaluate(() => window.quillexApp!.saveNow());
    expect(Object.keys(await storedStrokes(page, documentId)).sort()).toEqual(Object.keys(afterSave).sort());
    expect(errors).toEqual([]);
  });
});
