// pdf.js is about a megabyte of script that only a PDF import needs, so it is
// loaded the first time a PDF arrives instead of with the board. Its worker,
// which does the parsing off the interface thread, is one of our own built
// assets (hashed like the rest, with the board's message limit added), so the
// desktop host serves it from its resources and an update never mixes an old
// worker with a new library.
import pdfWorkerUrl from './pdf-budget.worker.ts?worker&url';
import { isStaleModuleError } from '../stale-module';

/** The loaded pdf.js module. The legacy build also runs in the desktop host's Chromium 102. */
export type PdfLibrary = typeof import('pdfjs-dist/legacy/build/pdf.mjs');

export const PDF_LIBRARY_FAILED_MESSAGE = 'PDF 渲染内核加载失败';

/** The address of the pdf.js worker script within our own assets. */
export { pdfWorkerUrl };

const importPdfJs = () => import('pdfjs-dist/legacy/build/pdf.mjs');

/**
 * Loads pdf.js and points it at our worker. Fails with the library message
 * when the module evaluates to something that is not pdf.js or throws while
 * evaluating. A failed fetch of the module passes through unchanged: after an
 * update the old page asks for a chunk that no longer exists, and the import
 * run recognises that text and reloads the interface. `importLibrary` is the
 * dynamic import of pdf.js; tests hand in failing ones.
 */
export async function loadPdfLibrary(importLibrary: () => Promise<unknown> = importPdfJs): Promise<PdfLibrary> {
  let library: Partial<PdfLibrary> | undefined;
  try {
    library = (await importLibrary()) as Partial<PdfLibrary> | undefined;
  } catch (error) {
    if (isStaleModuleError(error)) throw error;
    throw new Error(PDF_LIBRARY_FAILED_MESSAGE);
  }
  if (typeof library?.getDocument !== 'function' || !library.GlobalWorkerOptions) {
    throw new Error(PDF_LIBRARY_FAILED_MESSAGE);
  }
  if (library.GlobalWorkerOptions.workerSrc !== pdfWorkerUrl) library.GlobalWorkerOptions.workerSrc = pdfWorkerUrl;
  return library as PdfLibrary;
}
