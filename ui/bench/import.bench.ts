// Importing documents where users do it: a generated 40-page A4 PDF and a
// 30-page Word file in the desktop host under Xvfb and in headless Chromium.
// Prints seconds per page, the longest task and frame gap during the run,
// whether a pen stroke drawn during the run shows within two frames, the
// program's memory growth, and scrolling through the placed pages (frame
// intervals, tiles decoded, cache size) next to the same scroll on an empty
// board. Prints figures; nothing passes or fails on them.
//
// Run from the repository root: make bench-import (builds the host first).
import { makeDocx } from '../e2e/fixtures/make-docx';
import { makeUniformPdf } from '../e2e/fixtures/make-pdf';
import { bundleProbes, quantile } from './bench-kit';
import { forEachPlace, withTarget, type BoardTarget } from './board-targets';
import type { ImportTiming, ScrollRun } from './import-probes';

const TARGETS = (process.env.QUILLEX_BENCH_TARGETS ?? 'host,chromium').split(',');
/** QUILLEX_BENCH_PARTS=pdf or =word runs one document only. */
const PARTS = (process.env.QUILLEX_BENCH_PARTS ?? 'pdf,word').split(',');
const PDF_PAGES = 40;
const WORD_PAGES = 30;
const SCROLL_MS = 20_000;

const probe = <T>(target: BoardTarget, call: string) => target.evaluate<T>(`window.importProbes.${call}`);
const base64 = (bytes: Uint8Array) => Buffer.from(bytes).toString('base64');
const mb = (bytes: number) => `${(bytes / 1024 / 1024).toFixed(0)} MB`;
const ms = (value: number) => `${value.toFixed(1)} ms`;

/** A pen stroke across the page, sent while the import runs. */
async function penStrokeDuring(target: BoardTarget): Promise<void> {
  const box = await target.evaluate<{ x: number; y: number; width: number; height: number }>(
    `(() => { const r = window.quillexApp.els.liveCanvas.getBoundingClientRect(); return { x: r.left, y: r.top, width: r.width, height: r.height }; })()`,
  );
  const x0 = box.x + box.width * 0.15;
  const y0 = box.y + Math.min(box.height * 0.3, 250);
  const mouse = (type: string, x: number, y: number, buttons: number, force: number) =>
    target.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons, clickCount: 1, pointerType: 'pen', force });
  await mouse('mousePressed', x0, y0, 1, 0.5);
  for (let i = 1; i <= 40; i++) {
    await mouse('mouseMoved', x0 + i * 6, y0 + Math.sin(i / 4) * 30, 1, 0.5);
    await new Promise((done) => setTimeout(done, 16));
  }
  await mouse('mouseReleased', x0 + 240, y0, 0, 0);
}

function report(label: string, timing: ImportTiming, pages: number, peakGrowth: number): void {
  console.log(`  ${label}: ${timing.items} items in ${(timing.ms / 1000).toFixed(2)} s, ${(timing.ms / 1000 / pages).toFixed(3)} s per page`);
  console.log(`    longest task ${ms(timing.longestTask)}, longest gap between frames ${ms(timing.longestFrameGap)}, memory growth at its peak ${mb(peakGrowth)}`);
}

function reportScroll(label: string, run: ScrollRun): void {
  const { intervals } = run;
  console.log(
    `  ${label}: frame interval median ${ms(quantile(intervals, 0.5))}, p95 ${ms(quantile(intervals, 0.95))}; ` +
      `tiles decoded ${run.tilesDecoded}, cache at most ${run.maxCachedTiles} tiles / ${(run.maxCachedPixels / 1e6).toFixed(1)} Mpx, ` +
      `needed at most ${run.maxNeededTiles}, beyond the needed set at most ${run.maxBeyondNeeded}`,
  );
}

/** Imports one document while sampling the program's memory; answers the timing and the peak growth. */
async function timedImport(target: BoardTarget, bytes: Uint8Array, name: string, type: string, withPen: boolean): Promise<[ImportTiming, number]> {
  const before = target.residentBytes();
  let peak = before;
  const sampler = setInterval(() => (peak = Math.max(peak, target.residentBytes())), 100);
  const run = probe<ImportTiming>(target, `importFile(${JSON.stringify(base64(bytes))}, ${JSON.stringify(name)}, ${JSON.stringify(type)})`);
  if (withPen) {
    await probe(target, 'watchInk()');
    await new Promise((done) => setTimeout(done, 1500));
    await penStrokeDuring(target);
  }
  const timing = await run;
  clearInterval(sampler);
  return [timing, peak - before];
}

async function measure(target: BoardTarget, pdf: Uint8Array, docx: Uint8Array): Promise<void> {
  if (PARTS.includes('pdf')) await measurePdf(target, pdf);
  if (PARTS.includes('word')) await measureWord(target, docx);
}

async function measurePdf(target: BoardTarget, pdf: Uint8Array): Promise<void> {
  // The same scroll over an empty page of the same height first.
  await target.evaluate(`(() => { const app = window.quillexApp; app.model.edit((e) => e.setHeight(${PDF_PAGES * 1300}), { undoable: false }); app.resizeCanvas(); })()`);
  reportScroll('scroll, empty board of the same height', await probe<ScrollRun>(target, `scrollThrough(${SCROLL_MS})`));
  await probe(target, 'newBoard()');

  const [pdfTiming, pdfGrowth] = await timedImport(target, pdf, 'lesson.pdf', 'application/pdf', true);
  report(`${PDF_PAGES}-page A4 PDF`, pdfTiming, PDF_PAGES, pdfGrowth);
  const frames = await probe<number[]>(target, 'takeInk()');
  const late = frames.filter((n) => n > 1).length;
  console.log(
    `    pen stroke during the run: ${frames.length} moves, frames before shown median ${quantile(frames, 0.5)}, ` +
      `max ${Math.max(...frames)}, moves shown later than the second frame ${late}`,
  );
  reportScroll(`scroll through the ${PDF_PAGES} placed pages`, await probe<ScrollRun>(target, `scrollThrough(${SCROLL_MS})`));
}

async function measureWord(target: BoardTarget, docx: Uint8Array): Promise<void> {
  await probe(target, 'newBoard()');
  const [wordTiming, wordGrowth] = await timedImport(
    target, docx, 'lesson.docx', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document', false,
  );
  report(`${WORD_PAGES}-page Word file`, wordTiming, WORD_PAGES, wordGrowth);
}

async function main(): Promise<void> {
  const probes = `${await bundleProbes('import-probes.ts', 'importProbes')};window.importProbes = importProbes;`;
  const pdf = await makeUniformPdf(PDF_PAGES);
  const docx = await makeDocx(WORD_PAGES);
  await forEachPlace(TARGETS, probes, 'importProbes', async (place) => {
    console.log(place.title);
    await withTarget(place, (target) => measure(target, pdf, docx));
  });
}

await main();
