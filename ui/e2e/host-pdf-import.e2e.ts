// PDF import in the desktop host, whose web-view is Chromium 102: the built
// page loads pdf.js on first use, parses in a real module worker served from
// the host's compiled-in assets, and places every page; a file pdf.js refuses
// shows pdf.js's own text.
import { describe, expect, it } from 'vitest';
import { A4, MARK_RGB, encryptPdf, makeUniformPdf, markRect } from './fixtures/make-pdf';
import { ASSET_ORIGIN, HOST_BINARY, hostTestsRun, type DevToolsPage } from './host-session';
import { useHostBoard } from './host-board';

const available = hostTestsRun();
if (!available) console.warn(`host PDF import tests skipped: ${HOST_BINARY} does not exist (make host builds it)`);

interface ImportedPage {
  name: string;
  type: string;
  groupId: string;
  groupIndex: number;
  sourcePixelWidth: number;
  sourcePixelHeight: number;
  markPixel: number[];
}

interface RunInHost {
  items: ImportedPage[];
  toast: string;
  workers: string[];
  workerType: string | null;
  logs: string[];
}

/**
 * Runs `handleImportFiles` on one file made of the base64 bytes, watching
 * which workers the page starts and what pdf.js logs; answers the stored
 * items with the pixel at the centre of each page's mark.
 */
function importInHost(page: DevToolsPage, name: string, bytes: Uint8Array): Promise<RunInHost> {
  const marks = Array.from({ length: 12 }, (_, index) => markRect(index));
  return page.evaluate<RunInHost>(`(async () => {
    const app = window.quillexApp;
    const workers = [];
    const logs = [];
    const NativeWorker = window.Worker;
    window.Worker = class extends NativeWorker {
      constructor(url, options) {
        super(url, options);
        // The board's own page-raster encoder is not one of pdf.js's workers.
        if (!/png-encoder/.test(String(url))) workers.push(String(url));
      }
    };
    // pdf.js reports a worker it could not start, and its fallback, as log lines.
    const log = console.log;
    console.log = (...parts) => { logs.push(parts.join(' ')); log(...parts); };
    const binary = atob('${Buffer.from(bytes).toString('base64')}');
    const data = Uint8Array.from(binary, (character) => character.charCodeAt(0));
    const before = app.page.imports.length;
    try {
      await app.handleImportFiles([new File([data], ${JSON.stringify(name)}, { type: 'application/pdf' })]);
    } finally {
      window.Worker = NativeWorker;
      console.log = log;
    }
    const marks = ${JSON.stringify(marks)};
    const items = [];
    for (const item of app.page.imports.slice(before)) {
      const bitmap = await createImageBitmap(await app.store.getAsset(item.assetId));
      const mark = marks[item.groupIndex];
      const probe = document.createElement('canvas');
      probe.width = 1;
      probe.height = 1;
      const context = probe.getContext('2d');
      context.drawImage(bitmap, Math.floor(((mark.left + mark.right) / 2) * bitmap.width),
        Math.floor(((mark.top + mark.bottom) / 2) * bitmap.height), 1, 1, 0, 0, 1, 1);
      bitmap.close();
      items.push({
        name: item.name, type: item.type, groupId: item.groupId, groupIndex: item.groupIndex,
        sourcePixelWidth: item.sourcePixelWidth, sourcePixelHeight: item.sourcePixelHeight,
        markPixel: Array.from(context.getImageData(0, 0, 1, 1).data.slice(0, 3)),
      });
    }
    const workerType = workers.length ? (await fetch(workers[0])).headers.get('content-type') : null;
    return { items, toast: document.getElementById('toast').textContent, workers, workerType, logs };
  })()`);
}

describe.skipIf(!available)('PDF import in the desktop host', () => {
  const hostBoard = useHostBoard();

  it('a 3-page PDF becomes three marked pages in one group, parsed in the worker among the host’s assets', async () => {
    const page = await hostBoard.open();

    const run = await importInHost(page, 'notes.pdf', await makeUniformPdf(3, A4));
    expect(run.toast).toBe('已导入 1 个文件，可以直接在上面书写');
    expect(run.items.map((item) => [item.name, item.type, item.groupIndex, item.sourcePixelWidth, item.sourcePixelHeight])).toEqual([
      ['notes.pdf · 1', 'pdf', 0, 2380, 3368],
      ['notes.pdf · 2', 'pdf', 1, 2380, 3368],
      ['notes.pdf · 3', 'pdf', 2, 2380, 3368],
    ]);
    expect(new Set(run.items.map((item) => item.groupId)).size).toBe(1);
    for (const item of run.items) {
      item.markPixel.forEach((value, channel) => expect(Math.abs(value - MARK_RGB[channel])).toBeLessThanOrEqual(3));
    }
    // The worker is our hashed build of it, a script the host serves as JavaScript;
    // had it failed to start, pdf.js would have said so and parsed on the page instead.
    expect(run.workers).toEqual([expect.stringMatching(new RegExp(`^${ASSET_ORIGIN}/assets/pdf-budget\\.worker-[\\w-]+\\.js$`))]);
    expect(run.workerType).toBe('text/javascript');
    expect(run.logs.filter((line) => /worker/i.test(line))).toEqual([]);

    // A file pdf.js refuses ends the run with pdf.js's own words and adds nothing.
    const refused = await importInHost(page, 'locked.pdf', await encryptPdf(await makeUniformPdf(2), 'secret'));
    expect(refused.toast).toBe('No password given');
    expect(refused.items).toEqual([]);
  });
});
