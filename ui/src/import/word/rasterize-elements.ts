// Photographs laid-out page elements one at a time and places each as an
// import item. html2canvas is large and only Word import needs it, so it is
// fetched on the first page to photograph, not with the board.
import { uid } from '../../model/records';
import { untilStopped } from '../import-budget';
import { placeRenderedPage, type ImportItemType, type PagePlacer } from '../page-placer';
import { releaseTemporaryCanvas } from '../raster';
import { DOCUMENT_IMPORT_SCALE, getPageRasterScale } from './raster-scale';

/** Progress of the page being photographed, e.g. 正在导入 Word · 2/5. */
export const getWordPageStatus = (pageNumber: number, pageCount: number): string =>
  `正在导入 Word · ${pageNumber}/${pageCount}`;

/** A laid-out size in CSS pixels: the scrolled size, else the visible one, else 1. */
const layoutSize = (scrolled: number, client: number): number => scrolled || client || 1;

/**
 * Rasterises and places each element as one item of the group, in order, each
 * below the previous one; answers the y for the next item. A run stopped
 * meanwhile (by the user, or for a page that takes too long) ends it. A failed import of html2canvas is passed on untouched: the run
 * recognises a stale module by it.
 */
export async function rasterizeElements(
  elements: readonly HTMLElement[],
  file: Pick<File, 'name'>,
  type: ImportItemType,
  top: number,
  placer: PagePlacer,
  groupId = uid(),
  highestScale = DOCUMENT_IMPORT_SCALE,
): Promise<number> {
  const { default: html2canvas } = await import('html2canvas');
  let y = top;
  for (const [index, element] of elements.entries()) {
    placer.setImportStatus(getWordPageStatus(index + 1, elements.length));
    const width = layoutSize(element.scrollWidth, element.clientWidth);
    const height = layoutSize(element.scrollHeight, element.clientHeight);
    const photograph = html2canvas(element, {
      scale: getPageRasterScale(width, height, highestScale),
      backgroundColor: '#ffffff',
      useCORS: true,
      logging: false,
    });
    let canvas: HTMLCanvasElement;
    try {
      canvas = await untilStopped(photograph, placer.signal);
    } catch (error) {
      // A photograph that still arrives is freed at once.
      photograph.then(releaseTemporaryCanvas, () => undefined);
      throw error;
    }
    y = await placeRenderedPage(placer, { canvas, fileName: file.name, type, groupId, pageIndex: index, top: y });
  }
  return y;
}
