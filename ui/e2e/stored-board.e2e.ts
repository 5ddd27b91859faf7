// A damaged local copy in a real browser: the board opens with what can be
// read, within sane limits, and its first save reaches the database.
import { describe, expect, test } from 'vitest';
import { readApp as app, useBoardSession } from './board-session';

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
