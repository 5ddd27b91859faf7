// What a pen-down pays for undo on a full page: taking a snapshot of a page
// of 2,000 strokes of 120 samples and pushing it onto a full undo stack, and
// what undo pays to restore it. For comparison, the cost and size of the same
// pages as JSON text, which is what a snapshot would be without sharing the
// stroke records.
// Run from ui/ (needs public/engine.wasm; `make -C .. build/wasm/engine.wasm`):
//   npx vite-node bench/history.bench.ts
// Figures only: nothing here passes or fails on a timing.
import { existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { initInkEngine, type StrokeRecord } from '../src/ink/engine';
import { createBlankPage, type PageRecord } from '../src/model/records';
import {
  History,
  MAX_HISTORY_BYTES,
  MAX_HISTORY_ENTRIES,
  estimateSnapshotBytes,
  pushBoundedSnapshot,
  restoreSnapshot,
  takeSnapshot,
  type PageSnapshot,
} from '../src/store/history';
import { generatePage } from './stroke-generator';

const STROKES = 2000;
const SAMPLES = 120;
const ENGINE_WASM = fileURLToPath(new URL('../public/engine.wasm', import.meta.url));

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/**
 * Median milliseconds of one call of `run`, after warming up the JIT: at
 * least `minRuns` timed runs and about a second, at most `maxRuns`.
 */
function measure(run: () => void, minRuns = 30, maxRuns = 3000): number {
  const warmUntil = performance.now() + 200;
  for (let i = 0; i < 10 || performance.now() < warmUntil; i++) run();
  const times: number[] = [];
  const stopAt = performance.now() + 1000;
  while (times.length < maxRuns && (times.length < minRuns || performance.now() < stopAt)) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  return median(times);
}

/** A page as the board holds it, with a few shapes and an import item on it. */
function makePage(strokes: StrokeRecord[]): PageRecord {
  const page = createBlankPage();
  // Generated strokes carry every field a committed stroke has.
  page.strokes = strokes as unknown as PageRecord['strokes'];
  for (let i = 0; i < 5; i++) {
    page.shapes.push({ id: `shape-${i}`, type: 'rect', x: i * 90, y: 40, width: 80, height: 60, rotation: 0, color: '#d33', size: 3 });
  }
  page.imports.push({
    assetId: 'asset-1', name: 'scan.png', type: 'image', groupId: 'g-1', groupIndex: 0,
    sourcePixelWidth: 2480, sourcePixelHeight: 3508, x: 0, y: 900, width: 600, height: 848,
  });
  return page;
}

/** Results land here so the engine cannot drop a call whose result goes unused. */
const sink: unknown[] = [];
const keep = (value: unknown) => void (sink[sink.length & 15] = value);

const ms = (value: number) => `${value < 0.1 ? value.toFixed(4) : value.toFixed(2)} ms`;
const mib = (bytes: number) => `${(bytes / 1024 / 1024).toFixed(2)} MiB`;

async function main(): Promise<void> {
  if (!existsSync(ENGINE_WASM)) {
    console.error(`cannot read ${ENGINE_WASM}: build it first (make -C .. build/wasm/engine.wasm)`);
    process.exit(2);
  }
  await initInkEngine(readFileSync(ENGINE_WASM));
  const pages = [makePage(generatePage(1, STROKES, SAMPLES))];

  const snapshot = takeSnapshot(pages);
  // A full stack, so every push also trims the oldest entry, as after a while of writing.
  const stack: PageSnapshot[] = Array.from({ length: MAX_HISTORY_ENTRIES }, () => takeSnapshot(pages));

  const take = measure(() => keep(takeSnapshot(pages)));
  const push = measure(() => keep(pushBoundedSnapshot(stack, snapshot)));
  const penDown = measure(() => keep(pushBoundedSnapshot(stack, takeSnapshot(pages))));
  const restore = measure(() => keep(restoreSnapshot(snapshot)));
  const restoreAndPush = measure(() => {
    pushBoundedSnapshot(stack, takeSnapshot(pages));
    keep(restoreSnapshot(snapshot));
  });

  // What the board pays: the History the app uses, which also counts the
  // strokes only it still holds, on a full stack.
  const history = new History();
  const state = { pages: pages.slice(), activePage: 0 };
  for (let i = 0; i < MAX_HISTORY_ENTRIES; i++) history.pushHistory(state);
  const historyPenDown = measure(() => keep(history.pushHistory(state)));
  const historyUndoRedo = measure(() => {
    history.undo(state);
    history.redo(state);
  });

  // The same pages as JSON text: a few runs are enough at these sizes.
  let text = '';
  const stringify = measure(() => void (text = JSON.stringify(pages)), 5, 5);
  const parse = measure(() => keep(JSON.parse(text)), 5, 5);

  console.log(`undo history, ${pages.length} page of ${STROKES} strokes × ${SAMPLES} samples (median per call)`);
  console.log(`  takeSnapshot                          ${ms(take)}`);
  console.log(`  pushBoundedSnapshot (full stack)      ${ms(push)}`);
  console.log(`  takeSnapshot + push (pen-down)        ${ms(penDown)}`);
  console.log(`  restoreSnapshot                       ${ms(restore)}`);
  console.log(`  restoreSnapshot + push (undo)         ${ms(restoreAndPush)}`);
  console.log(`  History.pushHistory (pen-down)        ${ms(historyPenDown)}`);
  console.log(`  History.undo + redo                   ${ms(historyUndoRedo)}`);
  console.log(`  estimated snapshot size               ${(estimateSnapshotBytes(snapshot) / 1024).toFixed(1)} KiB`);
  console.log(`  ${MAX_HISTORY_ENTRIES} snapshots on a stack              ${mib(stack.reduce((sum, s) => sum + estimateSnapshotBytes(s), 0))} of ${mib(MAX_HISTORY_BYTES)}`);
  console.log('as JSON text, for comparison');
  console.log(`  JSON.stringify of the pages           ${ms(stringify)}`);
  console.log(`  JSON.parse of that text               ${ms(parse)}`);
  console.log(`  text size (2 bytes per character)     ${mib(text.length * 2)}`);
}

void main();
