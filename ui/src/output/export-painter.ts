// Paints an exported page onto a raster in page units, with the same drawing
// code the screen uses for ink and shapes, so the PNG and the board cannot
// drift apart. A full page is thousands of strokes on a raster of up to 18
// million pixels: the work is cut into slices with a turn for the page in
// between, so the pen keeps writing while an export runs.
import { drawStroke } from '../ink/render';
import { drawPaperPattern } from '../board/paper-pattern';
import { drawShapes } from '../board/shapes';
import type { ImportItem } from '../model/records';
import { nextMacrotask } from '../import/next-macrotask';
import type { ExportPaintStep } from './export-paint-plan';

export interface ExportPaintSources {
  /** Draws import items at their full stored resolution; a missing or bad raster is left out. */
  drawImports(context: CanvasRenderingContext2D, items: readonly ImportItem[]): Promise<void>;
  /** The colour a shape without its own colour is drawn in, as on screen. */
  inkColor: string;
}

export interface PaintPacing {
  /** Longest stretch of drawing between two turns of the page, ms. */
  sliceMs?: number;
  yieldToPage?: () => Promise<void>;
  now?: () => number;
}

function paintStep(context: CanvasRenderingContext2D, step: ExportPaintStep, inkColor: string): void {
  switch (step.kind) {
    case 'paper':
      context.fillStyle = step.color;
      context.fillRect(0, 0, step.width, step.height);
      break;
    case 'pattern':
      drawPaperPattern(context, step.style, step.color, { width: step.width, height: step.height });
      break;
    case 'shapes':
      drawShapes(context, step.shapes, null, inkColor);
      break;
    case 'stroke':
      drawStroke(context, step.stroke, true);
      break;
    case 'import':
      break;
  }
}

// The canvas records drawing commands and turns them into pixels only when
// it must: recording a stroke whose outline is known costs microseconds, so
// a slice timed on recording alone would hold a thousand strokes and their
// rasterising would land in one long task later. Reading one pixel makes the
// canvas rasterise what it holds now, every few strokes, so the clock sees it.
const FLUSH_EVERY = 32;

function flushDrawing(context: CanvasRenderingContext2D): void {
  context.getImageData(0, 0, 1, 1);
}

/** Paints the steps in order onto `context`, which already maps page units. */
export async function paintExportPage(
  context: CanvasRenderingContext2D,
  steps: readonly ExportPaintStep[],
  sources: ExportPaintSources,
  { sliceMs = 12, yieldToPage = nextMacrotask, now = () => performance.now() }: PaintPacing = {},
): Promise<void> {
  let sliceStart = now();
  let unflushed = 0;
  for (const step of steps) {
    if (step.kind === 'import') {
      // Each picture is decoded, drawn and freed on its own: one full decode at a time.
      await sources.drawImports(context, [step.item]);
      flushDrawing(context);
      sliceStart = now();
      continue;
    }
    paintStep(context, step, sources.inkColor);
    if (++unflushed < FLUSH_EVERY) continue;
    unflushed = 0;
    flushDrawing(context);
    if (now() - sliceStart >= sliceMs) {
      await yieldToPage();
      sliceStart = now();
    }
  }
}
