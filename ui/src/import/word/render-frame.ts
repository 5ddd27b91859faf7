// The frame a Word document is laid out and photographed in, inside the
// off-screen render host. It is sandboxed without scripts: nothing a document
// carries can run there, its styles cannot reach the board, and the frame
// html2canvas makes to copy a page is created inside it and so inherits the
// same sandbox. It stays same-origin so that the board can fill and read it.
import { IMPORT_FAILED_MESSAGE } from '../file-kinds';

/** Width of the area a document is laid out in, CSS pixels. */
const LAYOUT_WIDTH = 1100;
const LAYOUT_HEIGHT = 800;

/** What the board's page gives a document by inheritance, so a document looks as it did laid out on the page. */
function baseStyle(host: HTMLElement): string {
  const inherited = getComputedStyle(host);
  return (
    `:root { font-family: ${inherited.fontFamily}; color: ${inherited.color}; -webkit-font-smoothing: antialiased; }` +
    ' * { box-sizing: border-box; } html, body { margin: 0; background: #fff; }'
  );
}

/** Adds an empty frame to the host and answers its document once it has loaded. */
export function openRenderFrame(host: HTMLElement): Promise<Document> {
  const frame = host.ownerDocument.createElement('iframe');
  // Set before the frame is inserted: a sandbox takes effect when the frame's document is created.
  frame.setAttribute('sandbox', 'allow-same-origin');
  frame.tabIndex = -1;
  frame.style.cssText = `display: block; width: ${LAYOUT_WIDTH}px; height: ${LAYOUT_HEIGHT}px; border: 0; background: #fff;`;
  const style = baseStyle(host).replace(/</g, '');
  frame.srcdoc = `<!doctype html><html><head><meta charset="utf-8"><style>${style}</style></head><body></body></html>`;
  return new Promise((resolve, reject) => {
    frame.addEventListener('load', () => {
      const document = frame.contentDocument;
      if (document?.body) resolve(document);
      else reject(new Error(IMPORT_FAILED_MESSAGE));
    }, { once: true });
    host.append(frame);
  });
}

/** The documents of the render frames in the host. */
export function renderFrameDocuments(host: HTMLElement): Document[] {
  return Array.from(host.querySelectorAll('iframe'), (frame) => frame.contentDocument).filter((document): document is Document => !!document);
}
