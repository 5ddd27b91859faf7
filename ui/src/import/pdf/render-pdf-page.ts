// One PDF page rasterised for import: pdf.js paints it onto a fresh canvas
// (white paper first) at the import scale. The page's drawing operators are
// asked for first, and a page that asks for more drawing than the board may
// spend is refused before anything is drawn. pdf.js parses in its worker,
// but the parsed operators arrive on the board's thread in one piece, and
// receiving millions of them alone holds the board for seconds: a page whose
// parsing takes longer than a real page's ever does is refused before that.
// Every wait ends when the run is stopped.
import type { PDFDocumentProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { CANVAS_ENCODE_FAILED_MESSAGE } from '../file-kinds';
import { ImportOverBudget, untilStopped } from '../import-budget';
import { createCanvas, releaseTemporaryCanvas } from '../raster';
import { MAX_PAGE_DRAWING_WORK, measureDrawingWork } from './page-drawing-work';
import { getPdfRasterSize, getPdfRenderScale } from './pdf-render-scale';
import { loadPdfLibrary } from './pdf-library';

/** Longest the worker may take to parse one page, ms. */
export const PAGE_PARSE_DEADLINE_MS = 5000;

/** The work's result, or the budget failure once `ms` have passed. */
function withDeadline<T>(work: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new ImportOverBudget()), ms);
  });
  return Promise.race([work, late]).finally(() => clearTimeout(timer));
}

/**
 * Renders page `pageNumber` (from 1) and answers its raster. On failure, or
 * when the run is stopped, the rendering is cancelled and the raster freed
 * before the error goes on.
 */
export async function renderPdfPage(pdf: PDFDocumentProxy, pageNumber: number, signal: AbortSignal): Promise<HTMLCanvasElement> {
  const { OPS } = await loadPdfLibrary();
  const parsed = withDeadline(
    pdf.getPage(pageNumber).then(async (page) => ({ page, operators: await page.getOperatorList() })),
    PAGE_PARSE_DEADLINE_MS,
  );
  const { page, operators } = await untilStopped(parsed, signal);
  let canvas: HTMLCanvasElement | null = null;
  try {
    if (measureDrawingWork(operators, OPS) > MAX_PAGE_DRAWING_WORK) throw new ImportOverBudget();
    const natural = page.getViewport({ scale: 1 });
    const viewport = page.getViewport({ scale: getPdfRenderScale(natural.width, natural.height) });
    const size = getPdfRasterSize(viewport);
    canvas = createCanvas(size.width, size.height);
    // A canvas too large for the memory left has no context: the page cannot become an image.
    const canvasContext = canvas.getContext('2d');
    if (!canvasContext) throw new Error(CANVAS_ENCODE_FAILED_MESSAGE);
    const task = page.render({ canvasContext, viewport });
    try {
      await untilStopped(task.promise, signal);
    } catch (error) {
      task.cancel();
      throw error;
    }
    return canvas;
  } catch (error) {
    releaseTemporaryCanvas(canvas);
    throw error;
  } finally {
    page.cleanup();
  }
}
