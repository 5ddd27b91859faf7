// Loaded into the page by text import tests: compares a placed page's PNG
// with a page printed, in the same browser, from the lines it should hold.
import { TEXT_PAGE_HEIGHT, TEXT_PAGE_WIDTH, paintTextPage } from '../src/import/text/text-page';

function pixelsOf(draw: (context: CanvasRenderingContext2D) => void): Uint8ClampedArray {
  const canvas = document.createElement('canvas');
  canvas.width = TEXT_PAGE_WIDTH;
  canvas.height = TEXT_PAGE_HEIGHT;
  const context = canvas.getContext('2d', { alpha: false, willReadFrequently: true })!;
  draw(context);
  return context.getImageData(0, 0, canvas.width, canvas.height).data;
}

/** How many pixels of the PNG (base64) differ from a page printed with `lines`; -1 if the sizes differ. */
export async function countPixelsUnlike(pngBase64: string, lines: readonly string[]): Promise<number> {
  const blob = await (await fetch(`data:image/png;base64,${pngBase64}`)).blob();
  const bitmap = await createImageBitmap(blob);
  if (bitmap.width !== TEXT_PAGE_WIDTH || bitmap.height !== TEXT_PAGE_HEIGHT) return -1;
  const placed = pixelsOf((context) => context.drawImage(bitmap, 0, 0));
  bitmap.close();
  const expected = pixelsOf((context) => paintTextPage(context, lines));
  let unlike = 0;
  for (let i = 0; i < placed.length; i += 4) {
    if (placed[i] !== expected[i] || placed[i + 1] !== expected[i + 1] || placed[i + 2] !== expected[i + 2]) unlike += 1;
  }
  return unlike;
}
