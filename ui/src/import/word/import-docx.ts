// Word import: the file's package is cleaned (see clean-package.ts),
// docx-preview lays the document out into printed pages, what it made is
// made inert and shown in a sandboxed frame inside the off-screen render
// host, and each page is photographed as one item. docx-preview is fetched on
// the first Word import only. Every wait ends when the run is stopped.
import { MAX_DOCUMENT_PAGES, getTooManyPagesMessage, throwIfStopped, untilStopped } from '../import-budget';
import type { PagePlacer } from '../page-placer';
import { cleanDocx } from './clean-docx';
import { emptyDocumentRenderHost } from './document-render-host';
import { makeInert } from './inert-document';
import { rasterizeElements } from './rasterize-elements';
import { openRenderFrame } from './render-frame';
import { waitForDocumentRender } from './wait-for-document-render';

/** The failure of a file that lays out into no page. */
export const NO_WORD_PAGES_MESSAGE = '没有识别到 Word 页面';
/** Extra wait after a Word document's fonts and pictures are ready, ms. */
export const WORD_SETTLE_DELAY = 180;

type DocxPreview = typeof import('docx-preview');

/**
 * Lays the package out into detached nodes: style elements and the wrapper
 * with one section per page. Nothing a document carries is rendered as HTML
 * of its own (alt chunks stay out). docx-preview reports a broken ZIP or XML
 * in its own words, but a ZIP without the parts of a Word package (some other
 * archive renamed .docx) makes it read a missing part and fail with a
 * TypeError that tells the user nothing; that is a file with no Word pages.
 */
async function layOutDocument(docx: DocxPreview, bytes: Uint8Array): Promise<Node[]> {
  const options = {
    inWrapper: true,
    breakPages: true,
    renderHeaders: true,
    renderFooters: true,
    ignoreLastRenderedPageBreak: false,
    renderAltChunks: false,
  };
  try {
    return await docx.renderDocument(await docx.parseAsync(bytes, options), options);
  } catch (error) {
    throw error instanceof TypeError ? new Error(NO_WORD_PAGES_MESSAGE) : error;
  }
}

/** The page sections among the laid-out nodes, in order. */
function pageSections(nodes: readonly Node[]): Element[] {
  return nodes.flatMap((node) => {
    if (node.nodeType !== Node.ELEMENT_NODE) return [];
    const element = node as Element;
    return element.matches('section.docx') ? [element] : Array.from(element.querySelectorAll('section.docx'));
  });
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
  const { signal } = placer;
  emptyDocumentRenderHost(renderHost);
  try {
    const docx = await import('docx-preview');
    const cleaned = await cleanDocx(file, signal);
    const nodes = await untilStopped(layOutDocument(docx, cleaned), signal);
    const pageCount = pageSections(nodes).length;
    if (pageCount > MAX_DOCUMENT_PAGES) throw new Error(getTooManyPagesMessage(pageCount));
    const frame = await untilStopped(openRenderFrame(renderHost), signal);
    throwIfStopped(signal);
    frame.body.append(...makeInert(nodes));
    await untilStopped(waitForDocumentRender(frame.body, WORD_SETTLE_DELAY), signal);
    const pages = Array.from(frame.querySelectorAll<HTMLElement>('section.docx')).filter(hasLayoutBox);
    if (!pages.length) throw new Error(NO_WORD_PAGES_MESSAGE);
    return await rasterizeElements(pages, file, 'word', top, placer);
  } finally {
    emptyDocumentRenderHost(renderHost);
  }
}
