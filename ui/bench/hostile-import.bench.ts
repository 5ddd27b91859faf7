// Hostile files imported where users import: in the desktop host under Xvfb
// and in headless Chromium. Prints, for each file, the time until its run
// ended, the message it ended with, the longest task on the page's thread
// during the run, and the program's memory growth at its peak. Prints
// figures; nothing passes or fails on them.
//
// Run from ui/: npx vite-node bench/hostile-import.bench.ts
// (QUILLEX_BENCH_TARGETS=chromium or =host runs one place only).
import { makeEntityBombDocx, makeManyPagesDocx, makeZipBombDocx } from '../e2e/fixtures/make-hostile-docx';
import {
  makeFlateBombPdf, makeManyImagesPdf, makeManyPagesPdf, makeOperatorBombPdf,
} from '../e2e/fixtures/make-hostile-pdf';
import { bundleProbes } from './bench-kit';
import { forEachPlace, withTarget, type BoardTarget } from './board-targets';
import type { ImportTiming } from './import-probes';

const TARGETS = (process.env.QUILLEX_BENCH_TARGETS ?? 'host,chromium').split(',');
const DOCX = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';

const FILES: [label: string, name: string, type: string, make: () => Uint8Array][] = [
  ['Word, nested XML entities', 'entities.docx', DOCX, () => makeEntityBombDocx()],
  ['Word, a part inflating to 1 GB (header says 4 KB)', 'bomb.docx', DOCX, () => makeZipBombDocx()],
  ['Word, a part inflating to 4 GB (header says 4 KB)', 'bomb4.docx', DOCX, () => makeZipBombDocx(4096)],
  ['Word, 2,000 pages', 'book.docx', DOCX, () => makeManyPagesDocx(2000)],
  ['PDF, a page of 5 million operators', 'operators.pdf', 'application/pdf', () => makeOperatorBombPdf()],
  ['PDF, page content inflating to 1 GB', 'flate.pdf', 'application/pdf', () => makeFlateBombPdf()],
  ['PDF, a page of 40,000 pictures', 'pictures.pdf', 'application/pdf', () => makeManyImagesPdf()],
  ['PDF, 10,000 pages', 'pages.pdf', 'application/pdf', () => makeManyPagesPdf()],
];

const mb = (bytes: number) => `${(bytes / 1024 / 1024).toFixed(0)} MB`;

async function measure(target: BoardTarget): Promise<void> {
  for (const [label, name, type, make] of FILES) {
    const bytes = make();
    await new Promise((done) => setTimeout(done, 1000));
    const idle = target.residentBytes();
    let peak = idle;
    const sampler = setInterval(() => (peak = Math.max(peak, target.residentBytes())), 100);
    const base64 = Buffer.from(bytes).toString('base64');
    const timing = await target.evaluate<ImportTiming>(
      `window.importProbes.importFile(${JSON.stringify(base64)}, ${JSON.stringify(name)}, ${JSON.stringify(type)})`,
    );
    clearInterval(sampler);
    const message = await target.evaluate<string>(`document.getElementById('toast').textContent`);
    console.log(
      `  ${label} (${(bytes.length / 1024).toFixed(0)} KB): ended after ${(timing.ms / 1000).toFixed(1)} s with "${message}", ` +
        `${timing.items} items; longest task ${timing.longestTask.toFixed(0)} ms; memory growth at its peak ${mb(peak - idle)}`,
    );
  }
}

async function main(): Promise<void> {
  const probes = `${await bundleProbes('import-probes.ts', 'importProbes')};window.importProbes = importProbes;`;
  await forEachPlace(TARGETS, probes, 'importProbes', async (place) => {
    console.log(place.title);
    await withTarget(place, measure);
  });
}

await main();
