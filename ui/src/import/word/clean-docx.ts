// Runs the package cleaning of a Word file in a worker of its own; the
// worker is ended afterwards whatever happened, which also stops a cleaning
// whose run was stopped. Where no worker can start, the cleaning runs here.
import { ImportOverBudget, untilStopped } from '../import-budget';
import { cleanWordPackage } from './clean-package';
import type { PackageCleanerAnswer } from './package-cleaner.worker';

function cleanInWorker(worker: Worker, bytes: ArrayBuffer): Promise<Uint8Array | null> {
  return new Promise((resolve, reject) => {
    worker.addEventListener('message', (event: MessageEvent<PackageCleanerAnswer>) => {
      const answer = event.data;
      if ('bytes' in answer) resolve(answer.bytes);
      else reject(new ImportOverBudget(answer.error || undefined));
    });
    // A worker that cannot start (its script missing after an update) answers nothing.
    worker.addEventListener('error', (event) => {
      event.preventDefault();
      resolve(null);
    });
    worker.postMessage(bytes);
  });
}

function startWorker(): Worker | null {
  if (typeof Worker === 'undefined') return null;
  try {
    return new Worker(new URL('./package-cleaner.worker.ts', import.meta.url), { type: 'module' });
  } catch {
    return null;
  }
}

/** The file's package as docx-preview may read it; fails with the budget message, or with the reason the run stopped. */
export async function cleanDocx(file: Blob, signal: AbortSignal): Promise<Uint8Array> {
  const bytes = await untilStopped(file.arrayBuffer(), signal);
  const worker = startWorker();
  if (!worker) return cleanWordPackage(new Uint8Array(bytes));
  try {
    const cleaned = await untilStopped(cleanInWorker(worker, bytes), signal);
    return cleaned ?? cleanWordPackage(new Uint8Array(bytes));
  } finally {
    worker.terminate();
  }
}
