// Importing in the desktop host (Chromium 102 inside Qt WebEngine): files
// chosen through the real file input, a picture, a PDF, a Word file and a
// text file in one run, shown through tiles, undone as one step, kept over
// a reload of the page.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { makeDocx } from './fixtures/make-docx';
import { makePng } from './fixtures/make-image';
import { makeUniformPdf } from './fixtures/make-pdf';
import { HOST_BINARY, hostTestsRun, waitForBoard, type DevToolsPage } from './host-session';
import { useHostBoard } from './host-board';

const available = hostTestsRun();
if (!available) console.warn(`host import tests skipped: ${HOST_BINARY} does not exist (make host builds it)`);

/** Chooses files through the page's file input, as the file dialog would. */
async function chooseFiles(page: DevToolsPage, paths: string[]): Promise<void> {
  const { root } = await page.send<{ root: { nodeId: number } }>('DOM.getDocument', { depth: 0 });
  const { nodeId } = await page.send<{ nodeId: number }>('DOM.querySelector', { nodeId: root.nodeId, selector: '#importInput' });
  await page.send('DOM.setFileInputFiles', { nodeId, files: paths });
}

describe.skipIf(!available)('import in the desktop host', () => {
  const hostBoard = useHostBoard();
  const folder = mkdtempSync(join(tmpdir(), 'quillex-host-import-'));
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  it('a picture, a 12-page PDF, a 3-page Word file and a text file land as one run and one undo step', async () => {
    const files = {
      'photo.png': makePng(800, 500, [200, 40, 40]),
      'worksheet.pdf': await makeUniformPdf(12),
      'notes.docx': await makeDocx(3),
      'list.txt': Buffer.from('第一行\n第二行\n', 'utf8'),
    };
    const paths = Object.entries(files).map(([name, bytes]) => {
      const path = join(folder, name);
      writeFileSync(path, bytes);
      return path;
    });
    const page = await hostBoard.open();
    await page.evaluate(`(() => {
      window.__statuses = [];
      const pill = document.getElementById('importStatus');
      new MutationObserver(() => { if (!pill.hidden) window.__statuses.push(pill.textContent); })
        .observe(pill, { childList: true, characterData: true, subtree: true, attributes: true });
    })()`);
    await chooseFiles(page, paths);
    await page.waitFor('window.quillexApp.importing', 10_000);
    await page.waitFor('!window.quillexApp.importing', 120_000);

    const result = await page.evaluate<{ items: { name: string; type: string; groupId: string; groupIndex: number }[]; toast: string; statuses: string[] }>(`({
      items: window.quillexApp.page.imports.map(({ name, type, groupId, groupIndex }) => ({ name, type, groupId, groupIndex })),
      toast: document.getElementById('toast').textContent,
      statuses: window.__statuses,
    })`);
    expect(result.toast).toBe('已导入 4 个文件，可以直接在上面书写');
    expect(result.items.map((item) => [item.type, item.name])).toEqual([
      ['image', 'photo.png'],
      ...Array.from({ length: 12 }, (_, i) => ['pdf', `worksheet.pdf · ${i + 1}`]),
      ...Array.from({ length: 3 }, (_, i) => ['word', `notes.docx · ${i + 1}`]),
      ['text', 'list.txt · 1'],
    ]);
    // One group per file.
    expect(new Set(result.items.map((item) => item.groupId)).size).toBe(4);
    const pdfProgress = result.statuses.filter((text) => text.startsWith('正在导入 PDF'));
    expect([...new Set(pdfProgress)]).toEqual(Array.from({ length: 12 }, (_, i) => `正在导入 PDF · ${i + 1}/12`));
    expect(result.statuses).toContain('正在导入 Word · 3/3');

    // pdf.js's character maps for Chinese PDFs are among the host's assets.
    expect(await page.evaluate<number>(`fetch('pdf-cmaps/UniGB-UCS2-H.bcmap').then((answer) => answer.status)`)).toBe(200);

    // The pages show through tiles; one undo takes the whole run back, redo brings it again.
    await page.waitFor(`document.querySelectorAll('#documentLayer .document-layer-item').length > 0`, 20_000);
    await page.evaluate(`window.quillexApp.undo()`);
    expect(await page.evaluate<number>(`window.quillexApp.page.imports.length`)).toBe(0);
    await page.waitFor(`document.querySelectorAll('#documentLayer .document-layer-item').length === 0`, 5_000);
    await page.evaluate(`window.quillexApp.redo()`);
    expect(await page.evaluate<number>(`window.quillexApp.page.imports.length`)).toBe(17);

    // A restart of the page keeps the items and their rasters.
    await page.evaluate(`window.quillexApp.saveNow()`);
    await page.send('Page.reload', {});
    await new Promise((done) => setTimeout(done, 300));
    await waitForBoard(page);
    expect(await page.evaluate<number>(`window.quillexApp.page.imports.length`)).toBe(17);
    await page.waitFor(`document.querySelectorAll('#documentLayer .document-layer-item').length > 0`, 20_000);
  });
});
