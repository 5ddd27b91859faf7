// What a document importer (PDF, Word, text) needs from the import run: a
// way to place each rendered page, a status line for its progress, and the
// signal that the user stopped the run.
import { getDocumentPageName } from './file-kinds';
import { canvasToBlob, releaseTemporaryCanvas } from './raster';

/** The `type` field of an imported item. */
export type ImportItemType = 'image' | 'pdf' | 'word' | 'text';

/** One raster ready to be placed. */
export interface PlacedBlob {
  blob: Blob;
  /** Pixel size of the raster; 0 makes the run measure the blob. */
  pixelWidth: number;
  pixelHeight: number;
  /** Where the item's top goes, in page units. */
  top: number;
  name: string;
  type: ImportItemType;
  groupId: string;
  groupIndex: number;
}

export interface PagePlacer {
  /** Stores the raster and appends its item to the page; answers the y of the next item. */
  appendImportedBlob(page: PlacedBlob): Promise<number>;
  /** Shows progress in the status pill. */
  setImportStatus(text: string): void;
  /** Aborted when the run is stopped (by the user, or for going past its budget): an importer stops its work and frees what it holds. */
  readonly signal: AbortSignal;
}

/** One rendered page of a document. */
export interface RenderedPage {
  canvas: HTMLCanvasElement;
  fileName: string;
  type: ImportItemType;
  groupId: string;
  /** From 0. */
  pageIndex: number;
  top: number;
}

/**
 * Encodes a rendered page as PNG and places it; the raster is freed whatever
 * happens, so only one page raster is ever alive. Answers the next y.
 */
export async function placeRenderedPage(placer: PagePlacer, page: RenderedPage): Promise<number> {
  const { canvas } = page;
  try {
    const blob = await canvasToBlob(canvas, 'image/png');
    return await placer.appendImportedBlob({
      blob,
      pixelWidth: canvas.width,
      pixelHeight: canvas.height,
      top: page.top,
      name: getDocumentPageName(page.fileName, page.pageIndex + 1),
      type: page.type,
      groupId: page.groupId,
      groupIndex: page.pageIndex,
    });
  } finally {
    releaseTemporaryCanvas(canvas);
  }
}
