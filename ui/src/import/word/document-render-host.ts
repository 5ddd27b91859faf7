// The off-screen container a Word document is laid out in. docx-preview
// hands pictures and embedded fonts to the page as object URLs and never
// revokes them, so emptying the container also lets go of those blobs;
// otherwise every imported document would stay in memory until reload.

/** Empties the container and revokes the object URLs its pictures and fonts used. */
export function emptyDocumentRenderHost(container: HTMLElement): void {
  const urls = new Set<string>();
  container.querySelectorAll('img').forEach((image) => {
    if (image.src.startsWith('blob:')) urls.add(image.src);
  });
  container.querySelectorAll('style').forEach((style) => {
    for (const match of (style.textContent ?? '').matchAll(/url\((blob:[^)]+)\)/g)) urls.add(match[1]);
  });
  container.replaceChildren();
  urls.forEach((url) => URL.revokeObjectURL(url));
}
