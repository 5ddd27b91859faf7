// Text import: the file's text printed onto fixed white pages, each placed
// as one item of the file's group.
import { uid } from '../../model/records';
import { CANVAS_ENCODE_FAILED_MESSAGE } from '../file-kinds';
import { throwIfStopped } from '../import-budget';
import { nextMacrotask } from '../next-macrotask';
import { placeRenderedPage, type PagePlacer } from '../page-placer';
import { createCanvas, releaseTemporaryCanvas } from '../raster';
import { decodeTextFile } from './decode-text';
import { paginateTextInSlices } from './paginate-text-in-slices';
import { TEXT_FONT, TEXT_PAGE_HEIGHT, TEXT_PAGE_WIDTH, paintTextPage } from './text-page';

/** Progress of the page being printed, e.g. 正在导入 TXT · 2/5. */
export const getTextPageStatus = (pageNumber: number, pageCount: number): string =>
  `正在导入 TXT · ${pageNumber}/${pageCount}`;

/** Text widths in the page font, from a scratch context. */
function pageFontMeasure(): { measure: (text: string) => number; release(): void } {
  const scratch = createCanvas(1, 1);
  const context = scratch.getContext('2d');
  if (!context) throw new Error(CANVAS_ENCODE_FAILED_MESSAGE);
  context.font = TEXT_FONT;
  return { measure: (text) => context.measureText(text).width, release: () => releaseTemporaryCanvas(scratch) };
}

/** One printed page; opaque, since the paper is white everywhere. */
function printPage(lines: readonly string[]): HTMLCanvasElement {
  const canvas = createCanvas(TEXT_PAGE_WIDTH, TEXT_PAGE_HEIGHT);
  const context = canvas.getContext('2d', { alpha: false });
  if (!context) {
    releaseTemporaryCanvas(canvas);
    throw new Error(CANVAS_ENCODE_FAILED_MESSAGE);
  }
  paintTextPage(context, lines);
  return canvas;
}

/**
 * Places every page of a text file as one item of a fresh group, starting at
 * `top`; answers the y for the next item. An empty file gives one blank page.
 */
export async function importTextFile(
  file: File,
  top: number,
  placer: PagePlacer,
): Promise<number> {
  const text = await decodeTextFile(file);
  const font = pageFontMeasure();
  let pages: string[][];
  try {
    // Between slices the run may have been stopped: the wrapping stops with it.
    const yieldToPage = () => nextMacrotask().then(() => throwIfStopped(placer.signal));
    pages = await paginateTextInSlices(font.measure, text, { yieldToPage });
  } finally {
    font.release();
  }
  const groupId = uid();
  let y = top;
  for (const [index, lines] of pages.entries()) {
    placer.setImportStatus(getTextPageStatus(index + 1, pages.length));
    const canvas = printPage(lines);
    y = await placeRenderedPage(placer, { canvas, fileName: file.name, type: 'text', groupId, pageIndex: index, top: y });
  }
  return y;
}
