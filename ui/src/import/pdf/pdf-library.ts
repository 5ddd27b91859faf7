// pdf.js is about a megabyte of script that only a PDF import needs, so it is
// loaded the first time a PDF arrives instead of with the board. Its worker,
// which does the parsing off the interface thread, is one of our own built
// assets (hashed like the rest), so the desktop host serves it from its
// resources and an update never mixes an old worker with a new library.
import pdfWorkerUrl from 'pdfjs-dist/legacy/build/pdf.worker.min.mjs?url';

/** The loaded pdf.js module. The legacy build also runs in the desktop host's Chromium 102. */
export type PdfLibrary = typeof import('pdfjs-dist/legacy/build/pdf.mjs');

export const PDF_LIBRARY_FAILED_MESSAGE = 'PDF 渲染内核加载失败';

/** The address of the pdf.js worker script within our own assets. */
export { pdfWorkerUrl };

// How browsers word a lazily loaded script that could not be fetched: after
// an update the old page asks for a chunk name that no longer exists. The
// import run recognises these texts and reloads the interface, so such a
// failure must reach it with its own message.
const MODULE_FETCH_FAILURES = [
  'dynamically imported module',
  'importing a module script failed',
  'error loading dynamically imported module',
  'chunkloaderror',
  'loading chunk',
];

function isModuleFetchFailure(error: unknown): boolean {
  const text = (error instanceof Error ? error.message : String(error)).toLowerCase();
  return MODULE_FETCH_FAILURES.some((pattern) => text.includes(pattern));
}

/**
 * Loads pdf.js and points it at our worker. Fails with the library message
 * when the module evaluates to something that is not pdf.js or throws while
 * evaluating; a failed fetch of the module passes through unchanged.
 */
export async function loadPdfLibrary(): Promise<PdfLibrary> {
  let library: Partial<PdfLibrary> | undefined;
  try {
    library = await import('pdfjs-dist/legacy/build/pdf.mjs');
  } catch (error) {
    if (isModuleFetchFailure(error)) throw error;
    throw new Error(PDF_LIBRARY_FAILED_MESSAGE);
  }
  if (typeof library?.getDocument !== 'function' || !library.GlobalWorkerOptions) {
    throw new Error(PDF_LIBRARY_FAILED_MESSAGE);
  }
  if (library.GlobalWorkerOptions.workerSrc !== pdfWorkerUrl) library.GlobalWorkerOptions.workerSrc = pdfWorkerUrl;
  return library as PdfLibrary;
}
