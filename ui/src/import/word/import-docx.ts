// Word import: docx-preview lays the document out into printed pages inside
// the off-screen render host, and each page is photographed as one item.
// docx-preview is fetched on the first Word import only.
import type { PagePlacer } from '../page-placer';
import { emptyDocumentRenderHost } from './document-render-host';
import { leaveOutSurroundings } from './leave-out-surroundings';
import { rasterizeElements } from './rasterize-elements';
import { waitForDocumentRender } from './wait-for-document-render';

/** The failure of a file that lays out into no page. */
export const NO_WORD_PAGES_MESSAGE = '没有识别到 Word 页面';
/** Extra wait after a Word document's fonts and pictures are ready, ms. */
export const WORD_SETTLE_DELAY = 180;

/**
 * Lays the file out into the container. docx-preview reports a broken ZIP or
 * XML in its own words, but a ZIP without the parts of a Word package (some
 * other archive renamed .docx) makes it read a missing part and fail with a
 * TypeError that tells the user nothing; that is a file with no Word pages.
 */
async function layOutDocument(file: File, container: HTMLElement): Promise<void> {
  const { renderAsync } = await import('docx-preview');
  const bytes = await file.arrayBuffer();
  try {
    await renderAsync(bytes, container, undefined, {
      inWrapper: true,
      breakPages: true,
      renderHeaders: true,
      renderFooters: true,
      ignoreLastRenderedPageBreak: false,
    });
  } catch (error) {
    throw error instanceof TypeError ? new Error(NO_WORD_PAGES_MESSAGE) : error;
  }
}

/** A page element with no box (a body without content or page size) has nothing to photograph. */
function hasLayoutBox(element: HTMLElement): boolean {
  const box = element.getBoundingClientRect();
  return box.width > 0 && box.height > 0;
}

/**
 * Places every page of a .docx file as one item of a fresh group, starting at
 * `top`; answers the y for the next item. The render host is left empty
 * whether the import succeeds or fails.
 */
export async function importDocxFile(
  file: File,
  top: number,
  placer: PagePlacer,
  renderHost: HTMLElement,
): Promise<number> {
  emptyDocumentRenderHost(renderHost);
  try {
    await layOutDocument(file, renderHost);
    await waitForDocumentRender(renderHost, WORD_SETTLE_DELAY);
    const pages = Array.from(renderHost.querySelectorAll<HTMLElement>('section.docx')).filter(hasLayoutBox);
    if (!pages.length) throw new Error(NO_WORD_PAGES_MESSAGE);
    const restoreSurroundings = leaveOutSurroundings(renderHost);
    try {
      return await rasterizeElements(pages, file, 'word', top, placer);
    } finally {
      restoreSurroundings();
    }
  } finally {
    emptyDocumentRenderHost(renderHost);
  }
}
