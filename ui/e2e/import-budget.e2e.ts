// Files built to hold the board: each import ends with its message, the
// board keeps what earlier files of the run placed and nothing of the hostile
// file, and a pen stroke drawn while it runs lands. The time each run took is
// printed; nothing passes or fails on it beyond the generous wait.
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { readStrokes, useBoardSession, type Board } from './board-session';
import type { FilePayload } from './fixtures/make-image';
import { makeEntityBombDocx, makeManyPagesDocx, makeZipBombDocx } from './fixtures/make-hostile-docx';
import {
  makeFlateBombPdf, makeManyImagesPdf, makeManyPagesPdf, makeOperatorBombPdf,
} from './fixtures/make-hostile-pdf';
import { makeUniformPdf } from './fixtures/make-pdf';
import { readImports, readToast, waitForImportEnd } from './import-session';
import { wave } from './input';

const session = useBoardSession();

const OVER_BUDGET = '文件过大或已损坏，已停止导入';
/** Far above what any of these runs needs, so only a run that never ends fails. */
const RUN_LIMIT_MS = 60_000;

const DOCX = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';
const docx = (name: string, bytes: Uint8Array): FilePayload => ({ name, mimeType: DOCX, buffer: Buffer.from(bytes) });
const pdf = (name: string, bytes: Uint8Array): FilePayload => ({ name, mimeType: 'application/pdf', buffer: Buffer.from(bytes) });

async function chooseFiles(page: Page, files: FilePayload[]): Promise<void> {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#importBtn')]);
  await chooser.setFiles(files);
}

/** Imports the files, drawing a pen stroke while the run goes on; answers how long the run took and whether the stroke was drawn during it. */
async function importWhileWriting({ page, input, box }: Board, files: FilePayload[]): Promise<{ ms: number; strokeDuringRun: boolean }> {
  const start = Date.now();
  await chooseFiles(page, files);
  await page.waitForFunction(() => window.quillexApp!.importing || !document.getElementById('toast')!.hidden);
  await input.stroke(wave(box.x + 120, box.y + 160, 220), { pointerType: 'pen' });
  const strokeDuringRun = await page.evaluate(() => window.quillexApp!.importing);
  await page.waitForFunction(() => !window.quillexApp!.importing, undefined, { timeout: RUN_LIMIT_MS });
  await waitForImportEnd(page);
  return { ms: Date.now() - start, strokeDuringRun };
}

describe('a hostile file ends its import with a message while the board takes ink', () => {
  test.each([
    ['a Word file whose XML declares nested entities', () => [docx('entities.docx', makeEntityBombDocx())], OVER_BUDGET],
    ['a Word file whose part inflates to a gigabyte, its header claiming 4 KB', () => [docx('bomb.docx', makeZipBombDocx())], OVER_BUDGET],
    ['a Word file of 2,000 pages', () => [docx('book.docx', makeManyPagesDocx(2000))], '文档共有 2000 页，一次最多导入 500 页'],
    ['a PDF page of five million drawing operators', () => [pdf('operators.pdf', makeOperatorBombPdf())], OVER_BUDGET],
    ['a PDF page whose content inflates to a gigabyte', () => [pdf('flate.pdf', makeFlateBombPdf())], OVER_BUDGET],
    ['a PDF page of 40,000 pictures', () => [pdf('pictures.pdf', makeManyImagesPdf())], OVER_BUDGET],
    ['a PDF of 10,000 pages', () => [pdf('pages.pdf', makeManyPagesPdf())], '文档共有 10000 页，一次最多导入 500 页'],
  ])('%s', async (name, files, message) => {
    const board = await session.openBoard();
    const { ms, strokeDuringRun } = await importWhileWriting(board, files());
    console.log(`${name}: ended after ${(ms / 1000).toFixed(1)} s${strokeDuringRun ? ', the stroke drawn during the run' : ''}`);
    expect(await readToast(board.page)).toBe(message);
    expect(await readImports(board.page)).toEqual([]);
    expect(await readStrokes(board.page)).toHaveLength(1);
  });

  test('pages an earlier file of the run placed stay; the hostile file adds nothing, and one undo takes the run back', async () => {
    const board = await session.openBoard();
    const { page } = board;
    await importWhileWriting(board, [pdf('lesson.pdf', await makeUniformPdf(2)), docx('bomb.docx', makeZipBombDocx())]);
    expect(await readToast(page)).toBe(OVER_BUDGET);
    expect((await readImports(page)).map((item) => item.name)).toEqual(['lesson.pdf · 1', 'lesson.pdf · 2']);
    expect(await readStrokes(page)).toHaveLength(1);
    await page.evaluate(() => window.quillexApp!.undo());
    expect(await readImports(page)).toEqual([]);
    expect(await readStrokes(page)).toHaveLength(1);
  });
});

test('"取消" in the pill stops a run: what it placed stays, the rest of the run places nothing', async () => {
  const { page } = await session.openBoard();
  await chooseFiles(page, [pdf('long.pdf', await makeUniformPdf(30)), pdf('next.pdf', await makeUniformPdf(2))]);
  await page.waitForFunction(() => window.quillexApp!.page.imports.length >= 2);
  expect(await page.isVisible('#importCancelBtn')).toBe(true);
  await page.click('#importCancelBtn');
  await waitForImportEnd(page);
  expect(await readToast(page)).toBe('已取消导入');
  const names = (await readImports(page)).map((item) => item.name);
  expect(names.length).toBeGreaterThanOrEqual(2);
  expect(names.length).toBeLessThan(30);
  expect(names).toEqual(names.map((_, index) => `long.pdf · ${index + 1}`));
  expect(await page.isHidden('#importCancelBtn')).toBe(true);
  // The next run is not stopped by the last one's cancel.
  await chooseFiles(page, [pdf('next.pdf', await makeUniformPdf(1))]);
  await waitForImportEnd(page);
  expect(await readToast(page)).toBe('已导入 1 个文件，可以直接在上面书写');
});
