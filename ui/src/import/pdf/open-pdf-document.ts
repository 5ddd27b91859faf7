// Opening a PDF from bytes in memory: pdf.js gets the bytes and the address
// of its character maps, which ship with the page (no password prompt, no
// other address). Without the maps, text in a CJK encoding whose font is
// not embedded, as in many Chinese documents, would render as nothing.
import type { PDFDocumentProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { loadPdfLibrary, type PdfLibrary } from './pdf-library';

/** The folder of character maps the build puts next to the page. */
const pdfCharacterMapUrl = (): string => new URL('pdf-cmaps/', document.baseURI).href;

export interface OpenedPdf {
  library: PdfLibrary;
  document: PDFDocumentProxy;
}

/**
 * Loads pdf.js and opens the document. A file pdf.js refuses (damaged, needs
 * a password, not a PDF) fails with pdf.js's own message.
 */
export async function openPdfDocument(bytes: Uint8Array): Promise<OpenedPdf> {
  const library = await loadPdfLibrary();
  const loading = library.getDocument({ data: bytes, cMapUrl: pdfCharacterMapUrl(), cMapPacked: true });
  try {
    return { library, document: await loading.promise };
  } catch (error) {
    // The failed task still holds its worker and the file's bytes in it.
    await loading.destroy().catch(() => undefined);
    throw error instanceof Error ? error : new Error(String(error));
  }
}
