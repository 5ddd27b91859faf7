// Opening a PDF from bytes in memory. Only the bytes are handed to pdf.js:
// no address, no password prompt, no external fonts or character maps.
import type { PDFDocumentProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { loadPdfLibrary, type PdfLibrary } from './pdf-library';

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
  const loading = library.getDocument({ data: bytes });
  try {
    return { library, document: await loading.promise };
  } catch (error) {
    // The failed task still holds its worker and the file's bytes in it.
    await loading.destroy().catch(() => undefined);
    throw error instanceof Error ? error : new Error(String(error));
  }
}
