// In-page probes for the WebM duration benchmark, bundled into one script: a
// file input the benchmark hands a recording on disk to (the page then holds
// a Blob backed by the file, not a copy of it), and fixWebmDuration timed on
// that file; webm.bench.ts prints the numbers.
import { initInkEngine } from '../src/ink/engine';
import { wasm } from '../src/ink/wasm-module';
import { fixWebmDuration } from '../src/output/webm-duration';

export const INPUT_ID = 'webm-bench-file';

export interface WebmTiming {
  ms: number;
  inputBytes: number;
  outputBytes: number;
  /** The page's JS heap before and at its highest while patching (bytes; NaN without performance.memory). */
  heapBefore: number;
  heapPeak: number;
  /** The engine's memory after patching. */
  engineBytes: number;
  /** The patched file's first bytes, and whether its last bytes are the recording's. */
  head: string;
  sameTail: boolean;
}

/** Adds the file input the benchmark chooses the recording with. */
export function addFileInput(): void {
  const input = document.createElement('input');
  input.type = 'file';
  input.id = INPUT_ID;
  document.body.append(input);
}

const jsHeap = () => (performance as { memory?: { usedJSHeapSize: number } }).memory?.usedJSHeapSize ?? NaN;
const hex = async (blob: Blob) => Array.from(new Uint8Array(await blob.arrayBuffer()), (b) => b.toString(16).padStart(2, '0')).join('');

/** Sets the chosen recording's duration, as the recorder does when a recording ends. */
export async function timePatch(durationMs: number): Promise<WebmTiming> {
  const file = (document.getElementById(INPUT_ID) as HTMLInputElement | null)?.files?.[0];
  if (!file) throw new Error('no file chosen');
  await initInkEngine();
  const heapBefore = jsHeap();
  let heapPeak = heapBefore;
  const sampler = setInterval(() => (heapPeak = Math.max(heapPeak, jsHeap())), 1);
  const start = performance.now();
  const fixed = await fixWebmDuration(file, durationMs);
  const ms = performance.now() - start;
  clearInterval(sampler);
  heapPeak = Math.max(heapPeak, jsHeap());
  const tail = (blob: Blob) => hex(blob.slice(blob.size - 256));
  return {
    ms,
    inputBytes: file.size,
    outputBytes: fixed.size,
    heapBefore,
    heapPeak,
    engineBytes: wasm().memory.buffer.byteLength,
    head: await hex(fixed.slice(0, 80)),
    sameTail: fixed !== file && (await tail(fixed)) === (await tail(file)),
  };
}
