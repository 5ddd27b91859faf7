// Page rasters encoded in a worker (see png-encoder.worker.ts), with the
// canvas's own encoder as the fallback where workers cannot draw.
type Pending = { resolve(blob: Blob | null): void };

let worker: Worker | null | undefined;
let nextId = 0;
const pending = new Map<number, Pending>();

function encoderWorker(): Worker | null {
  if (worker !== undefined) return worker;
  worker = null;
  if (typeof Worker === 'undefined' || typeof OffscreenCanvas === 'undefined' || typeof createImageBitmap !== 'function') return null;
  try {
    const started = new Worker(new URL('./png-encoder.worker.ts', import.meta.url), { type: 'module' });
    started.addEventListener('message', (event: MessageEvent<{ id: number; blob?: Blob }>) => {
      const call = pending.get(event.data.id);
      pending.delete(event.data.id);
      call?.resolve(event.data.blob ?? null);
    });
    // A broken worker answers nothing: every waiting page falls back to the canvas's encoder.
    started.addEventListener('error', () => {
      worker = null;
      for (const call of pending.values()) call.resolve(null);
      pending.clear();
    });
    worker = started;
  } catch {
    worker = null;
  }
  return worker;
}

/** The raster encoded in the worker; null when the worker could not do it. */
export async function encodeInWorker(canvas: HTMLCanvasElement, type: string): Promise<Blob | null> {
  const target = encoderWorker();
  if (!target) return null;
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(canvas);
  } catch {
    return null;
  }
  const id = ++nextId;
  return new Promise<Blob | null>((resolve) => {
    pending.set(id, { resolve });
    target.postMessage({ id, bitmap, type }, [bitmap]);
  });
}
