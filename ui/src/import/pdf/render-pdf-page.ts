// One PDF page rasterised for import: pdf.js paints it onto a fresh canvas
// (white paper first) at the import scale, within the time of one import
// step. A page of millions of drawing operators would otherwise hold the
// import (and the memory its operators take) for minutes.
import type { PDFDocumentProxy } from 'pdfjs-dist/legacy/build/pdf.mjs';
import { CANVAS_ENCODE_FAILED_MESSAGE } from '../file-kinds';
import { IMPORT_STEP_DEADLINE_MS, withinBudget } from '../import-budget';
import { createCanvas, releaseTemporaryCanvas } from '../raster';
import { getPdfRasterSize, getPdfRenderScale } from './pdf-render-scale';

/**
 * Renders page `pageNumber` (from 1) and answers its raster. On failure,
 * past the deadline or when the run is stopped, the rendering is cancelled
 * and the raster freed before the error goes on.
 */
export async function renderPdfPage(pdf: PDFDocumentProxy, pageNumber: number, signal: AbortSignal): Promise<HTMLCanvasElement> {
  const deadline = performance.now() + IMPORT_STEP_DEADLINE_MS;
  const page = await withinBudget(pdf.getPage(pageNumber), signal, IMPORT_STEP_DEADLINE_MS);
  let canvas: HTMLCanvasElement | null = null;
  try {
    const natural = page.getViewport({ scale: 1 });
    const viewport = page.getViewport({ scale: getPdfRenderScale(natural.width, natural.height) });
    const size = getPdfRasterSize(viewport);
    canvas = createCanvas(size.width, size.height);
    // A canvas too large for the memory left has no context: the page cannot become an image.
    const canvasContext = canvas.getContext('2d');
    if (!canvasContext) throw new Error(CANVAS_ENCODE_FAILED_MESSAGE);
    const task = page.render({ canvasContext, viewport });
    try {
      await withinBudget(task.promise, signal, Math.max(0, deadline - performance.now()));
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
