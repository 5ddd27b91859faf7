// A stand-in for the import run, loaded into the page by document import
// tests: it keeps every placed page and status text, and answers a next y
// that depends on the page placed, so a test can see the y being chained.
import type { PagePlacer, PlacedBlob } from '../src/import/page-placer';

/** A placed page as the test reads it back: the PNG as base64. */
export interface RecordedPlacement extends Omit<PlacedBlob, 'blob'> {
  png: string;
  blobType: string;
  /** The y this placement answered. */
  next: number;
}

export interface RecordingPlacer extends PagePlacer {
  events: ({ status: string } | { placed: number })[];
  placements: RecordedPlacement[];
}

/** The y after a placed page: below it by a tenth of its pixel height plus the gap, as a real run would. */
export const nextTop = (top: number, pixelHeight: number): number => top + pixelHeight / 10 + 32;

async function base64(blob: Blob): Promise<string> {
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

/** `signal`: the run's stop signal; by default one that never fires. */
export function createRecordingPlacer(signal: AbortSignal = new AbortController().signal): RecordingPlacer {
  const placer: RecordingPlacer = {
    events: [],
    placements: [],
    signal,
    setImportStatus(text) {
      placer.events.push({ status: text });
    },
    async appendImportedBlob(page) {
      const { blob, ...fields } = page;
      const next = nextTop(page.top, page.pixelHeight);
      placer.placements.push({ ...fields, png: await base64(blob), blobType: blob.type, next });
      placer.events.push({ placed: page.groupIndex });
      return next;
    },
  };
  return placer;
}
