// Rasters the import code makes and frees: encoding a rendered page, decoding
// a stored blob in full, and measuring it. Page renders
// are large (a PDF page is about 8 million pixels), so each is shrunk to one
// pixel as soon as its blob exists instead of waiting for the collector.
import { CANVAS_ENCODE_FAILED_MESSAGE } from './file-kinds';
import { encodeInWorker } from './png-encoder';

export type TemporaryRaster = HTMLCanvasElement | OffscreenCanvas | HTMLImageElement | ImageBitmap;

/** Encodes a raster, off the page's thread where it can; fails with the page-image message when the encoder yields nothing. */
export async function canvasToBlob(canvas: HTMLCanvasElement, type = 'image/png'): Promise<Blob> {
  const encoded = await encodeInWorker(canvas, type);
  if (encoded?.size) return encoded;
  const blob = await new Promise<Blob | null>((resolve) => {
    try {
      canvas.toBlob(resolve, type);
    } catch {
      resolve(null);
    }
  });
  if (!blob || !blob.size) throw new Error(CANVAS_ENCODE_FAILED_MESSAGE);
  return blob;
}

/** Frees a temporary raster at once. */
export function releaseTemporaryCanvas(raster: TemporaryRaster | null | undefined): void {
  if (!raster) return;
  if (typeof ImageBitmap !== 'undefined' && raster instanceof ImageBitmap) {
    raster.close();
  } else if (typeof HTMLImageElement !== 'undefined' && raster instanceof HTMLImageElement) {
    raster.removeAttribute('src');
  } else {
    const canvas = raster as HTMLCanvasElement | OffscreenCanvas;
    // A tile canvas shows a bitmap handed to it; letting go of that bitmap frees its pixels.
    const shown = canvas.getContext('bitmaprenderer') as ImageBitmapRenderingContext | null;
    if (shown) shown.transferFromImageBitmap(null);
    canvas.width = 1;
    canvas.height = 1;
    if (!shown) canvas.getContext('2d')?.clearRect(0, 0, 1, 1);
  }
}

/** A canvas of the given size (at least 1 × 1). */
export function createCanvas(width: number, height: number): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.ceil(width));
  canvas.height = Math.max(1, Math.ceil(height));
  return canvas;
}

function context2d(canvas: HTMLCanvasElement): CanvasRenderingContext2D {
  const context = canvas.getContext('2d');
  if (!context) throw new Error(CANVAS_ENCODE_FAILED_MESSAGE);
  return context;
}

/** Loads a blob into an image element, for platforms that cannot make a bitmap of it. */
async function loadImageElement(blob: Blob): Promise<HTMLImageElement> {
  const url = URL.createObjectURL(blob);
  try {
    const image = new Image();
    image.decoding = 'async';
    image.src = url;
    await image.decode();
    return image;
  } finally {
    URL.revokeObjectURL(url);
  }
}

const canBitmap = (): boolean => typeof createImageBitmap === 'function';

/**
 * The pixel size of a blob's image, read from its header: the image element
 * learns its size without decoding the pixels, so measuring a huge picture
 * costs nothing. Fails with `failure` when the header cannot be read.
 */
export function getImageDimensions(blob: Blob, failure = '图片无法读取'): Promise<{ width: number; height: number }> {
  const url = URL.createObjectURL(blob);
  const image = new Image();
  return new Promise<{ width: number; height: number }>((resolve, reject) => {
    image.onload = () => resolve({ width: image.naturalWidth, height: image.naturalHeight });
    image.onerror = () => reject(new Error(failure));
    image.src = url;
  }).finally(() => {
    URL.revokeObjectURL(url);
    image.removeAttribute('src');
  });
}

/** A full-size raster of a blob's image, with alpha. */
export async function decodeImage(blob: Blob): Promise<HTMLCanvasElement | HTMLImageElement> {
  if (!canBitmap()) return loadImageElement(blob);
  const bitmap = await createImageBitmap(blob);
  try {
    const canvas = createCanvas(bitmap.width, bitmap.height);
    context2d(canvas).drawImage(bitmap, 0, 0);
    return canvas;
  } finally {
    bitmap.close();
  }
}

/** One rectangle of source pixels. */
export interface SourceRect {
  sx: number;
  sy: number;
  sw: number;
  sh: number;
}
