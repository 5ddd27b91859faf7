// In-page probes for the import benchmark, bundled into one script. They
// drive the real board through window.quillexApp and report raw numbers;
// import.bench.ts prints them.
import { watchThread } from './thread-watch';

const app = () => window.quillexApp!;

export interface ImportTiming {
  ms: number;
  items: number;
  /** Longest task on the page's thread during the run (long-task entries), ms. */
  longestTask: number;
  /** Longest gap between two frames during the run, ms. */
  longestFrameGap: number;
}

/** Imports one file given as base64 and times the run. */
export async function importFile(base64: string, name: string, type: string): Promise<ImportTiming> {
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const file = new File([bytes], name, { type });
  const stop = watchThread(50);
  const before = app().page.imports.length;
  const start = performance.now();
  await app().handleImportFiles([file]);
  const ms = performance.now() - start;
  return { ms, items: app().page.imports.length - before, ...(await stop()) };
}

let inkEvents: number[] = [];
let inkFrames: { time: number; changed: boolean }[] = [];
let inkWatching = false;

/** Starts recording pen moves on the writing surface and the frames in which the live stroke changed. */
export function watchInk(): void {
  inkEvents = [];
  inkFrames = [];
  inkWatching = true;
  app().els.liveCanvas.addEventListener('pointermove', (event) => {
    if (inkWatching && event.buttons) inkEvents.push(performance.now());
  }, { capture: true });
  let lastPath = app().els.liveStrokePath.getAttribute('d');
  let lastCount = app().page.strokes.length;
  const frame = (time: number) => {
    // Sampled in the next task, after this frame's own callbacks drew.
    setTimeout(() => {
      const path = app().els.liveStrokePath.getAttribute('d');
      const count = app().page.strokes.length;
      inkFrames.push({ time, changed: path !== lastPath || count !== lastCount });
      lastPath = path;
      lastCount = count;
    }, 0);
    if (inkWatching) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

/** For each pen move: how many frames began before the live stroke showed it (0 = the next frame). */
export function takeInk(): number[] {
  inkWatching = false;
  return inkEvents.map((time) => {
    const after = inkFrames.filter((frame) => frame.time >= time);
    const shown = after.findIndex((frame) => frame.changed);
    return shown < 0 ? after.length : shown;
  });
}

export interface ScrollRun {
  intervals: number[];
  tilesDecoded: number;
  maxCachedTiles: number;
  maxCachedPixels: number;
  maxNeededTiles: number;
  /** The most tiles cached beyond those needed at the moment. */
  maxBeyondNeeded: number;
}

/** Scrolls from the top to the end of the page at a steady speed in `durationMs`, counting tiles. */
export async function scrollThrough(durationMs: number): Promise<ScrollRun> {
  const scroll = app().els.canvasScroll;
  const tiles = app().documentLayer.tiles;
  scroll.scrollTop = 0;
  await new Promise((done) => setTimeout(done, 300));
  const seen = new WeakSet<Node>();
  let tilesDecoded = 0;
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) {
        if (!seen.has(node)) tilesDecoded++;
        seen.add(node);
      }
    }
  });
  for (const child of app().els.documentLayer.children) seen.add(child);
  observer.observe(app().els.documentLayer, { childList: true });
  const range = scroll.scrollHeight - scroll.clientHeight;
  const stamps: number[] = [];
  let maxCachedTiles = 0;
  let maxCachedPixels = 0;
  let maxNeededTiles = 0;
  let maxBeyondNeeded = 0;
  await new Promise<void>((done) => {
    const start = performance.now();
    const frame = (time: number) => {
      stamps.push(time);
      const elapsed = time - start;
      scroll.scrollTop = range * Math.min(1, elapsed / durationMs);
      let pixels = 0;
      for (const meta of tiles.importTileCacheMeta.values()) pixels += meta.pixels;
      const needed = app().documentLayer.getActiveImportTileKeys().size;
      maxCachedTiles = Math.max(maxCachedTiles, tiles.importTileCache.size);
      maxCachedPixels = Math.max(maxCachedPixels, pixels);
      maxNeededTiles = Math.max(maxNeededTiles, needed);
      maxBeyondNeeded = Math.max(maxBeyondNeeded, tiles.importTileCache.size - needed);
      if (elapsed < durationMs) requestAnimationFrame(frame);
      else done();
    };
    requestAnimationFrame(frame);
  });
  observer.disconnect();
  return {
    intervals: stamps.slice(1).map((time, i) => time - stamps[i]),
    tilesDecoded,
    maxCachedTiles,
    maxCachedPixels,
    maxNeededTiles,
    maxBeyondNeeded,
  };
}

/** A blank new board to import into. */
export async function newBoard(): Promise<void> {
  await app().session.newDocument();
}

export function pageHeight(): number {
  return app().logicalHeight;
}
