// In-page probes for the export benchmark, bundled into one script: they
// build the generated lesson page in the real board and time its export
// through window.quillexApp; export.bench.ts prints the numbers.
import type { BoardState, ImportItem, StrokeRecord } from '../src/model/records';
import { initInkEngine } from '../src/ink/engine';
import { generateStroke, makeRandom } from './stroke-generator';
import { watchThread } from './thread-watch';

const app = () => window.quillexApp!;
const nextFrame = () => new Promise<number>((done) => requestAnimationFrame(done));

export interface ExportTiming {
  ms: number;
  /** Longest task on the page's thread during the export (long-task entries, 50 ms and more; 0 when none). */
  longestTask: number;
  longestFrameGap: number;
  message: string;
}

/** A photo-like picture of the given size, as a PNG blob. */
async function makePicture(width: number, height: number, seed: number): Promise<Blob> {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d')!;
  const random = makeRandom(seed);
  const gradient = context.createLinearGradient(0, 0, width, height);
  gradient.addColorStop(0, `hsl(${Math.floor(random() * 360)} 60% 70%)`);
  gradient.addColorStop(1, `hsl(${Math.floor(random() * 360)} 50% 40%)`);
  context.fillStyle = gradient;
  context.fillRect(0, 0, width, height);
  for (let i = 0; i < 200; i++) {
    context.fillStyle = `hsl(${Math.floor(random() * 360)} 70% 50% / 0.5)`;
    context.beginPath();
    context.arc(random() * width, random() * height, 10 + random() * 80, 0, Math.PI * 2);
    context.fill();
  }
  return new Promise((done, fail) => canvas.toBlob((blob) => (blob ? done(blob) : fail(new Error('no picture'))), 'image/png'));
}

/**
 * Makes the board one page `frames` frames high with `strokeCount` pen
 * strokes in rows over all of it and `pictures` imported pictures of
 * 1600 × 1200 pixels under them; answers the page's size in page units.
 */
export async function preparePage(strokeCount: number, pictures: number, frames: number): Promise<{ width: number; height: number }> {
  await initInkEngine();
  const a = app();
  const width = a.viewport.logicalWidth;
  const height = a.viewport.frameHeight * frames;
  const columns = 40;
  const rows = Math.ceil(strokeCount / columns);
  const random = makeRandom(7);
  const strokes: StrokeRecord[] = [];
  for (let i = 0; i < strokeCount; i++) {
    strokes.push(generateStroke({
      seed: 7 * 100003 + i,
      samples: 120,
      x: 20 + (i % columns) * ((width - 80) / columns),
      y: 30 + Math.floor(i / columns) * ((height - 120) / rows) + random() * 6,
      size: 2 + Math.floor(random() * 6),
      brush: i % 5 === 0 ? 'fountain' : 'round',
    }) as StrokeRecord);
  }
  const imports: ImportItem[] = [];
  for (let i = 0; i < pictures; i++) {
    const blob = await makePicture(1600, 1200, i + 1);
    const assetId = await a.store.saveAsset(blob);
    const itemWidth = width * 0.42;
    imports.push({
      assetId, name: `photo-${i + 1}.png`, type: 'image/png', sourcePixelWidth: 1600, sourcePixelHeight: 1200,
      x: i % 2 === 0 ? width * 0.05 : width * 0.53, y: 40 + Math.floor(i / 2) * (height / 5.2),
      width: itemWidth, height: itemWidth * 0.75,
    } as ImportItem);
  }
  const board: BoardState = structuredClone(a.model.state);
  const page = board.pages[board.activePage];
  page.strokes = strokes;
  page.imports = imports;
  page.height = height;
  a.applyBoardState(board);
  // The user exports a page they have looked at: its pictures' tiles have loaded by then.
  await new Promise((done) => setTimeout(done, 3000));
  await nextFrame();
  return { width: a.viewport.logicalWidth, height: a.viewport.logicalHeight };
}

/** Runs one export as the button does and times it to the saved file (or the handed-over download). */
export async function timeExport(): Promise<ExportTiming> {
  const stop = watchThread(100);
  const start = performance.now();
  await app().exportPNG();
  const ms = performance.now() - start;
  return { ms, ...(await stop()), message: app().els.toast.textContent ?? '' };
}

/** Sends exports of this board into `folder` (desktop host). */
export function useExportFolder(folder: string): void {
  app().outputPaths.export = folder;
}
