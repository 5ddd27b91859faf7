// A laid-out document is photographed only once it looks final: web fonts
// swapped in and pictures decoded. A picture the browser cannot show (a
// Windows metafile, a broken part) counts as done, so it never holds the
// import up; the short settle delay lets the last layout pass land.

/** Default extra wait after fonts and images are ready, ms. */
export const DOCUMENT_RENDER_DELAY = 120;

/** Completes once the fonts of the container's document are ready, every image in the container is decoded or has failed, and the delay has passed. */
export async function waitForDocumentRender(container: HTMLElement, delayMs = DOCUMENT_RENDER_DELAY): Promise<void> {
  await container.ownerDocument.fonts?.ready;
  const images = Array.from(container.querySelectorAll('img'));
  await Promise.all(images.map((image) => image.decode().catch(() => undefined)));
  await new Promise<void>((resolve) => setTimeout(resolve, delayMs));
}
