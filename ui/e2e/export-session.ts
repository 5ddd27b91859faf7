// Exporting as the user does it (the "导出" button) and reading the PNG back,
// for the export tests in a browser.
import type { Download, Page } from 'playwright-core';
import { PNG } from 'pngjs';

export interface Exported {
  fileName: string;
  bytes: Buffer;
  image: PNG;
  message: string;
}

export type Rgb = [number, number, number];

/** The bytes of a download the browser was handed. */
export async function downloadedBytes(download: Download): Promise<Buffer> {
  const chunks: Buffer[] = [];
  for await (const chunk of (await download.createReadStream()) as AsyncIterable<Buffer>) chunks.push(chunk);
  return Buffer.concat(chunks);
}

/** Presses "导出" and waits for the download the browser is handed. */
export async function exportThroughButton(page: Page): Promise<Exported> {
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 30_000 }), page.click('#exportBtn')]);
  const bytes = await downloadedBytes(download);
  await page.waitForFunction(() => !window.quillexApp!.exporting);
  return {
    fileName: download.suggestedFilename(),
    bytes,
    image: PNG.sync.read(bytes),
    message: (await page.textContent('#toast')) ?? '',
  };
}

export function pixelAt(image: PNG, x: number, y: number): Rgb {
  const i = (Math.round(y) * image.width + Math.round(x)) * 4;
  return [image.data[i], image.data[i + 1], image.data[i + 2]];
}

export const hex = (rgb: Rgb): string => `#${rgb.map((v) => v.toString(16).padStart(2, '0')).join('')}`;

export function rgbOf(color: string): Rgb {
  const value = parseInt(color.slice(1), 16);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

export const colorDistance = (a: Rgb, b: Rgb): number => Math.max(...a.map((v, i) => Math.abs(v - b[i])));

/**
 * The export shrunk to the screenshot's pixel grid (each screenshot pixel the
 * mean of the export pixels it covers), for comparing the two pixel by pixel.
 * `ratio` is export pixels per screenshot pixel.
 */
export function shrinkTo(image: PNG, ratio: number, width: number, height: number): PNG {
  const out = new PNG({ width, height });
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const x0 = Math.floor(x * ratio);
      const y0 = Math.floor(y * ratio);
      const x1 = Math.max(x0 + 1, Math.floor((x + 1) * ratio));
      const y1 = Math.max(y0 + 1, Math.floor((y + 1) * ratio));
      const sum = [0, 0, 0];
      let count = 0;
      for (let yy = y0; yy < Math.min(y1, image.height); yy++) {
        for (let xx = x0; xx < Math.min(x1, image.width); xx++) {
          const i = (yy * image.width + xx) * 4;
          sum[0] += image.data[i];
          sum[1] += image.data[i + 1];
          sum[2] += image.data[i + 2];
          count++;
        }
      }
      const o = (y * width + x) * 4;
      for (let c = 0; c < 3; c++) out.data[o + c] = Math.round(sum[c] / Math.max(1, count));
      out.data[o + 3] = 255;
    }
  }
  return out;
}

/** Share of pixels whose colours differ by more than `tolerance` in some channel. */
export function differingShare(a: PNG, b: PNG, tolerance: number): number {
  let differing = 0;
  const pixels = Math.min(a.width * a.height, b.width * b.height);
  for (let p = 0; p < pixels; p++) {
    const i = p * 4;
    if (Math.max(Math.abs(a.data[i] - b.data[i]), Math.abs(a.data[i + 1] - b.data[i + 1]), Math.abs(a.data[i + 2] - b.data[i + 2])) > tolerance) differing++;
  }
  return differing / pixels;
}

export interface PixelRect { x: number; y: number; width: number; height: number }

export const luminance = ([r, g, b]: Rgb): number => 0.299 * r + 0.587 * g + 0.114 * b;

/**
 * How well the marks on two images of the same area agree inside `rect`: a
 * pixel is marked when it is darker than `paper` by more than `darker`. The
 * answer is the share of pixels marked in either image that are marked in
 * both, and how many are marked in either.
 */
export function markOverlap(a: PNG, b: PNG, paper: Rgb, rect: PixelRect, darker: number): { overlap: number; marked: number } {
  const limit = luminance(paper) - darker;
  const marked = (image: PNG, i: number) => luminance([image.data[i], image.data[i + 1], image.data[i + 2]]) < limit;
  let either = 0;
  let both = 0;
  for (let y = Math.max(0, Math.floor(rect.y)); y < Math.min(a.height, b.height, rect.y + rect.height); y++) {
    for (let x = Math.max(0, Math.floor(rect.x)); x < Math.min(a.width, b.width, rect.x + rect.width); x++) {
      const inA = marked(a, (y * a.width + x) * 4);
      const inB = marked(b, (y * b.width + x) * 4);
      if (inA || inB) either++;
      if (inA && inB) both++;
    }
  }
  return { overlap: either ? both / either : 0, marked: either };
}
