// Full decodes of stored rasters, shared by the tiles cut from them.
//
// Browsers decode a PNG or JPEG whole even when asked for a region, so a page
// of twelve tiles decoded tile by tile costs twelve full decodes. Tiles asked
// for together (a refresh asks for every tile of an item at once) share one
// decode instead; it is closed as soon as the last of them has its pixels.
import { releaseTemporaryCanvas, type SourceRect } from './raster';

export class SharedDecodes {
  private readonly decodes = new Map<string, { bitmap: Promise<ImageBitmap>; users: number }>();

  constructor(private readonly readBlob: (assetId: string) => Promise<Blob | undefined>) {}

  /** How many decodes are alive now. */
  get size(): number {
    return this.decodes.size;
  }

  /** Copies `rect` of the asset's raster into a canvas of its size. */
  async cut(assetId: string, rect: SourceRect): Promise<HTMLCanvasElement> {
    const decode = this.acquire(assetId);
    try {
      const bitmap = await decode.bitmap;
      const canvas = document.createElement('canvas');
      canvas.width = rect.sw;
      canvas.height = rect.sh;
      const context = canvas.getContext('2d');
      if (!context) throw new Error('no 2D context for a tile');
      context.drawImage(bitmap, rect.sx, rect.sy, rect.sw, rect.sh, 0, 0, rect.sw, rect.sh);
      return canvas;
    } finally {
      this.release(assetId, decode);
    }
  }

  private acquire(assetId: string): { bitmap: Promise<ImageBitmap>; users: number } {
    let decode = this.decodes.get(assetId);
    if (!decode) {
      const bitmap = this.readBlob(assetId).then((blob) => {
        if (!blob) throw new Error(`no stored raster for ${assetId}`);
        return createImageBitmap(blob);
      });
      // A failed decode is reported to each user; nobody else waits on it.
      bitmap.catch(() => undefined);
      decode = { bitmap, users: 0 };
      this.decodes.set(assetId, decode);
    }
    decode.users++;
    return decode;
  }

  private release(assetId: string, decode: { bitmap: Promise<ImageBitmap>; users: number }): void {
    if (--decode.users > 0) return;
    if (this.decodes.get(assetId) === decode) this.decodes.delete(assetId);
    decode.bitmap.then(releaseTemporaryCanvas, () => undefined);
  }
}
