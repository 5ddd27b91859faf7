// The off-screen container Word documents are laid out in (each in a frame
// of its own, see render-frame.ts). docx-preview hands pictures and embedded
// fonts to the page as object URLs and never revokes them, so emptying the
// container also lets go of those blobs; otherwise every imported document
// would stay in memory until reload.
import { renderFrameDocuments } from './render-frame';

/** Empties the container and revokes the object URLs its pictures and fonts used. */
export function emptyDocumentRenderHost(container: HTMLElement): void {
  const urls = new Set<string>();
  for (const root of [container, ...renderFrameDocuments(container)]) {
    root.querySelectorAll('img').forEach((image) => {
      if (image.src.startsWith('blob:')) urls.add(image.src);
    });
    root.querySelectorAll('image').forEach((image) => {
      const href = image.getAttribute('href') ?? '';
      if (href.startsWith('blob:')) urls.add(href);
    });
    root.querySelectorAll('style').forEach((style) => {
      for (const match of (style.textContent ?? '').matchAll(/url\("?(blob:[^)"]+)"?\)/g)) urls.add(match[1]);
    });
  }
  container.replaceChildren();
  urls.forEach((url) => URL.revokeObjectURL(url));
}
