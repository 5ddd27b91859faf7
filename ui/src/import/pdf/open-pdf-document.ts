// Opening a PDF from bytes in memory: pdf.js gets the bytes and the address
// of its character maps, which ship with the page (no password prompt, no
// other address). Without the maps, text in a CJK encoding whose font is
// not embedded, as in many Chinese documents, would render as nothing.
//
// A PDF is a program of sorts: pdf.js is told not to compile anything it
// reads into script, and to skip pictures too large to decode within the
// import's memory. Nothing here runs a document's JavaScript or opens its
// links: only pages are rendered, with no annotation or form layer.
import type { PDFDocumentProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { untilStopped } from '../import-budget';
import { MAX_IMAGE_PIXELS } from '../image-limits';
import { MAX_RASTER_EDGE } from '../raster-limits';
import { loadPdfLibrary, type PdfLibrary } from './pdf-library';

/** The folder of character maps the build puts next to the page. */
const pdfCharacterMapUrl = (): string => new URL('pdf-cmaps/', document.baseURI).href;

/** The largest canvas pdf.js may make for one drawing step, bytes: a full page raster. */
const CANVAS_MAX_BYTES = MAX_RASTER_EDGE * MAX_RASTER_EDGE * 4;

/** What pdf.js is given besides the bytes. */
export const PDF_OPEN_OPTIONS = {
  cMapPacked: true,
  isEvalSupported: false,
  enableXfa: false,
  maxImageSize: MAX_IMAGE_PIXELS,
  canvasMaxAreaInBytes: CANVAS_MAX_BYTES,
} as const;

/** How long a document may take to let go of its worker before the worker is ended, ms. */
const RELEASE_WAIT_MS = 500;

export interface OpenedPdf {
  library: PdfLibrary;
  document: PDFDocumentProxy;
  /**
   * Ends the document and its worker, which holds a copy of the whole file.
   * A worker still busy with a page that ran out of time answers only once it
   * is done, so after a short wait it is ended without its answer.
   */
  close(): Promise<void>;
}

function closer(ending: () => Promise<unknown>, worker: { destroy(): void }): () => Promise<void> {
  return async () => {
    const ended = ending().catch(() => undefined);
    await Promise.race([ended, new Promise((resolve) => setTimeout(resolve, RELEASE_WAIT_MS))]);
    worker.destroy();
  };
}

/**
 * Loads pdf.js and opens the document in a worker of its own. A file pdf.js
 * refuses (damaged, needs a password, not a PDF) fails with pdf.js's own
 * message; one whose run is stopped meanwhile (by the user, or for taking
 * too long) fails as well, and its worker is ended.
 */
export async function openPdfDocument(bytes: Uint8Array, signal: AbortSignal): Promise<OpenedPdf> {
  const library = await loadPdfLibrary();
  const worker = new library.PDFWorker();
  const loading = library.getDocument({ data: bytes, cMapUrl: pdfCharacterMapUrl(), worker, ...PDF_OPEN_OPTIONS });
  let document: PDFDocumentProxy;
  try {
    document = await untilStopped(loading.promise, signal);
  } catch (error) {
    // The failed task still holds its worker and the file's bytes in it.
    await closer(() => loading.destroy(), worker)();
    throw error instanceof Error ? error : new Error(String(error));
  }
  return { library, document, close: closer(() => document.destroy(), worker) };
}
