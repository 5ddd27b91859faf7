// Gives a finished WebM recording its duration, so that players show its
// length and can seek. Only element headers and the segment information are
// read from the recording; the new file is a Blob of the rewritten headers
// and slices of the recorded one, so a recording of gigabytes is never held
// in memory. Any failure keeps the recording as it was.
import { initInkEngine } from '../ink/engine';
import { WebmDurationPlanner } from '../ink/webm-planner';

// The first read holds the headers, the segment information and the tracks
// of any recording; later reads are single element headers (16 bytes at
// most), read with some room so that short elements come several at a time.
const FIRST_READ = 1 << 20;
const LATER_READ = 4 << 10;
// Files of thousands of elements of known size are not what a recorder
// writes: past this many reads the file is left as it is.
const MOST_READS = 4096;

/** The recording with its duration set, or `blob` itself when it was not changed or anything failed. */
export async function fixWebmDuration(blob: Blob, durationMs: number): Promise<Blob> {
  let planner: WebmDurationPlanner | null = null;
  try {
    await initInkEngine();
    planner = new WebmDurationPlanner(blob.size, durationMs);
    let offset = 0;
    let length = Math.min(blob.size, FIRST_READ);
    for (let read = 0; read < MOST_READS; read++) {
      planner.addWindow(offset, new Uint8Array(await blob.slice(offset, offset + length).arrayBuffer()));
      const step = planner.plan();
      if (step.kind === 'unchanged') return blob;
      if (step.kind === 'ready') {
        const parts = step.pieces.map((p) => ('bytes' in p ? p.bytes : blob.slice(p.offset, p.offset + p.length)));
        return new Blob(parts, { type: blob.type });
      }
      offset = step.offset;
      length = Math.min(Math.max(step.length, LATER_READ), blob.size - offset);
    }
  } catch {
    // The recording is saved without a duration.
  } finally {
    planner?.free();
  }
  return blob;
}
