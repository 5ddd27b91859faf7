// Exporting the generated lesson page as PNG where users do it: 2,000 pen
// strokes on a page three frames high over 10 imported pictures, in the
// desktop host under Xvfb (into a chosen folder) and in headless Chromium
// (handed to the download). Prints the time to the finished file, the
// longest task and frame gap on the page's thread meanwhile, the program's
// memory growth at its peak and the file's size. Prints figures; nothing
// passes or fails on them.
//
// Run from the repository root: make bench-export (builds the host first).
import { mkdtempSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { bundleProbes, median } from './bench-kit';
import { forEachPlace, withTarget, type BoardTarget } from './board-targets';
import type { ExportTiming } from './export-probes';

const TARGETS = (process.env.QUILLEX_BENCH_TARGETS ?? 'host,chromium').split(',');
const STROKES = 2000;
const PICTURES = 10;
const FRAMES = 3;
const RUNS = 3;

const probe = <T>(target: BoardTarget, call: string) => target.evaluate<T>(`window.exportProbes.${call}`);
const mb = (bytes: number) => `${(bytes / 1024 / 1024).toFixed(0)} MB`;
const ms = (value: number) => `${value.toFixed(0)} ms`;
// Long-task entries start at 50 ms: none means every task was shorter.
const task = (value: number) => (value > 0 ? ms(value) : 'under 50 ms');

/** Exports the page `RUNS` times, printing each run; answers the median time to the file. */
async function exportRuns(target: BoardTarget, folder: string, inHost: boolean): Promise<number> {
  const runs: ExportTiming[] = [];
  for (let run = 0; run < RUNS; run++) {
    const before = target.residentBytes();
    let peak = before;
    const sampler = setInterval(() => (peak = Math.max(peak, target.residentBytes())), 50);
    const timing = await probe<ExportTiming>(target, 'timeExport()');
    clearInterval(sampler);
    runs.push(timing);
    const files = readdirSync(folder);
    const bytes = files.length ? statSync(join(folder, files[0])).size : 0;
    console.log(
      `  run ${run + 1}: ${ms(timing.ms)} to the file, longest task ${task(timing.longestTask)}, ` +
        `longest frame gap ${ms(timing.longestFrameGap)}, memory growth at its peak ${mb(peak - before)}` +
        (inHost ? `, file ${mb(bytes)}` : '') + ` — "${timing.message}"`,
    );
  }
  const middle = median(runs.map((r) => r.ms));
  const longest = Math.max(...runs.map((r) => r.longestTask));
  console.log(`  median ${ms(middle)} to the file, ${longest > 0 ? `longest task at most ${ms(longest)}` : 'every task under 50 ms'}`);
  return middle;
}

async function measure(target: BoardTarget, inHost: boolean): Promise<void> {
  const folder = mkdtempSync(join(tmpdir(), 'quillex-export-bench-'));
  try {
    if (inHost) await probe(target, `useExportFolder(${JSON.stringify(folder)})`);
    const empty = await probe<{ width: number; height: number }>(target, `preparePage(0, 0, ${FRAMES})`);
    console.log(`  empty page ${empty.width.toFixed(0)} × ${empty.height.toFixed(0)} units`);
    const emptyMs = await exportRuns(target, folder, inHost);
    const size = await probe<{ width: number; height: number }>(target, `preparePage(${STROKES}, ${PICTURES}, ${FRAMES})`);
    console.log(`  page ${size.width.toFixed(0)} × ${size.height.toFixed(0)} units, ${STROKES} strokes, ${PICTURES} pictures`);
    const fullMs = await exportRuns(target, folder, inHost);
    console.log(`  the full page takes ${(fullMs / emptyMs).toFixed(2)} × the empty page's time`);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

async function main(): Promise<void> {
  const probes = `${await bundleProbes('export-probes.ts', 'exportProbes')};window.exportProbes = exportProbes;`;
  await forEachPlace(TARGETS, probes, 'exportProbes', async (place) => {
    console.log(place.title);
    await withTarget(place, (target) => measure(target, place.title.includes('host')));
  });
}

await main();
