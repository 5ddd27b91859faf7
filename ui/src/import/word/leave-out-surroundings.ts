// html2canvas photographs an element by first cloning the whole document into
// a frame: the board included, with its thousands of ink paths and every tile
// canvas copied pixel by pixel, once per page. On a written board that makes
// a page take seconds instead of a fraction of one. html2canvas leaves out
// elements marked with its ignore attribute, so while pages are photographed
// everything around the render host is marked; nothing on screen changes.

const IGNORE_ATTRIBUTE = 'data-html2canvas-ignore';

/**
 * Marks every element beside the element and beside each of its ancestors up
 * to the body (style sheets excepted), and answers how to take the marks off
 * again. Elements marked before are left as they are.
 */
export function leaveOutSurroundings(element: HTMLElement): () => void {
  const marked: Element[] = [];
  for (let node: Element = element; node !== document.body && node.parentElement; node = node.parentElement) {
    for (const sibling of Array.from(node.parentElement.children)) {
      if (sibling === node || sibling.hasAttribute(IGNORE_ATTRIBUTE)) continue;
      if (sibling instanceof HTMLStyleElement || sibling instanceof HTMLLinkElement) continue;
      sibling.setAttribute(IGNORE_ATTRIBUTE, '');
      marked.push(sibling);
    }
  }
  return () => marked.forEach((sibling) => sibling.removeAttribute(IGNORE_ATTRIBUTE));
}
