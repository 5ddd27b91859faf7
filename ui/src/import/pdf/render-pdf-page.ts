// One PDF page rasterised for import: pdf.js paints it onto a fresh canvas
// (white paper first) at the import scale.
import type { PDFPageProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { CANVAS_ENCODE_FAILED_MESSAGE } from '../file-kinds';
import { createCanvas, releaseTemporaryCanvas } from '../raster';
import { getPdfRasterSize, getPdfRenderScale } from './pdf-render-scale';

/** Renders the page and answers its raster; on failure the raster is freed before the error goes on. */
export async function renderPdfPage(page: PDFPageProxy): Promise<HTMLCanvasElement> {
  const natural = page.getViewport({ scale: 1 });
  const viewport = page.getViewport({ scale: getPdfRenderScale(natural.width, natural.height) });
  const size = getPdfRasterSize(viewport);
  const canvas = createCanvas(size.width, size.height);
  try {
    // A canvas too large for the memory left has no context: the page cannot become an image.
    const canvasContext = canvas.getContext('2d');
    if (!canvasContext) throw new Error(CANVAS_ENCODE_FAILED_MESSAGE);
    await page.render({ canvasContext, viewport }).promise;
    return canvas;
  } catch (error) {
    releaseTemporaryCanvas(canvas);
    throw error;
  }
}
