// A PDF file becomes one import item per page, in page order, all in one
// group so the select tool moves and scales the document as a whole. Pages
// are rendered strictly one after another: a page raster is tens of
// megabytes, and only one may exist at a time. A document of more pages than
// one import takes is refused before anything is rendered.
import { uid } from '../../model/records';
import { MAX_DOCUMENT_PAGES, getTooManyPagesMessage, untilStopped } from '../import-budget';
import { placeRenderedPage, type PagePlacer } from '../page-placer';
import { openPdfDocument } from './open-pdf-document';
import { renderPdfPage } from './render-pdf-page';

/** A PDF whose page tree is empty opens fine in pdf.js but has nothing to place. */
export const PDF_NO_PAGES_MESSAGE = 'PDF 中没有页面';

/** Progress while page `pageNumber` (from 1) of `pageCount` is imported. */
export const getPdfImportStatus = (pageNumber: number, pageCount: number): string =>
  `正在导入 PDF · ${pageNumber}/${pageCount}`;

/**
 * Places every page of the file from `top` down and answers the y for the
 * next item. On a failure the pages placed so far stay and the error goes on.
 */
export async function importPdfFile(file: File, top: number, placer: PagePlacer): Promise<number> {
  const { signal } = placer;
  const bytes = new Uint8Array(await untilStopped(file.arrayBuffer(), signal));
  const opened = await openPdfDocument(bytes, signal);
  const pdf = opened.document;
  try {
    const pageCount = pdf.numPages;
    if (pageCount < 1) throw new Error(PDF_NO_PAGES_MESSAGE);
    if (pageCount > MAX_DOCUMENT_PAGES) throw new Error(getTooManyPagesMessage(pageCount));
    const groupId = uid();
    let y = top;
    for (let pageNumber = 1; pageNumber <= pageCount; pageNumber++) {
      placer.setImportStatus(getPdfImportStatus(pageNumber, pageCount));
      const canvas = await renderPdfPage(pdf, pageNumber, signal);
      y = await placeRenderedPage(placer, {
        canvas, fileName: file.name, type: 'pdf', groupId, pageIndex: pageNumber - 1, top: y,
      });
    }
    await pdf.cleanup();
    return y;
  } finally {
    // Without this every import would leave a worker with a copy of its file behind.
    await opened.close();
  }
}
