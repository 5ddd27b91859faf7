// Full decodes of stored rasters, shared by the tiles cut from them.
//
// Browsers decode a PNG or JPEG whole even when asked for a region, so a page
// of twelve tiles decoded tile by tile costs twelve full decodes. Tiles asked
// for together (a refresh asks for every tile of an item at once) share one
// decode instead; it is closed as soon as the last of them has its pixels.
import { releaseTemporaryCanvas, type SourceRect } from './raster';

/**
 * Tiles made per frame; the rest wait for the next one. Each costs the page
 * a millisecond or two, and four a frame still make sixty a second when the
 * frame rate drops to fifteen, more than fast scrolling asks for.
 */
const TILES_PER_FRAME = 4;
/**
 * How long a decode is kept after its last tile, and how many are kept so:
 * while the user scrolls, a page's rows of tiles come into reach one after
 * another and would each decode the whole page again.
 */
const LINGER_MS = 1500;
const MAX_LINGERING = 2;

interface Decode {
  bitmap: Promise<ImageBitmap>;
  users: number;
  /** The pending close of a decode nobody uses, or 0. */
  closeTimer: number;
}

export class SharedDecodes {
  private readonly decodes = new Map<string, Decode>();
  /** Cuts waiting for a frame with room left, and how many this frame has made. */
  private waiting: (() => void)[] = [];
  private madeThisFrame = TILES_PER_FRAME;
  private frameRequested = false;

  constructor(private readonly readBlob: (assetId: string) => Promise<Blob | undefined>) {}

  /**
   * A canvas showing `rect` of the asset's raster. The region is cut as a
   * bitmap of its own and handed to the canvas whole, so the page's thread
   * never copies the pixels.
   */
  async cut(assetId: string, rect: SourceRect): Promise<HTMLCanvasElement> {
    const decode = this.acquire(assetId);
    try {
      const bitmap = await decode.bitmap;
      // A page's twelve tiles arrive together; made in one go they would hold up a frame.
      await this.turn();
      const region = await createImageBitmap(bitmap, rect.sx, rect.sy, rect.sw, rect.sh);
      const canvas = document.createElement('canvas');
      canvas.width = rect.sw;
      canvas.height = rect.sh;
      const context = canvas.getContext('bitmaprenderer');
      if (!context) {
        region.close();
        throw new Error('no bitmap context for a tile');
      }
      context.transferFromImageBitmap(region);
      return canvas;
    } finally {
      this.release(assetId, decode);
    }
  }

  /** Resolves when this frame still has room for a tile, else in a later frame. */
  private turn(): Promise<void> {
    this.requestFrame();
    if (this.madeThisFrame < TILES_PER_FRAME && !this.waiting.length) {
      this.madeThisFrame++;
      return Promise.resolve();
    }
    return new Promise((resolve) => this.waiting.push(resolve));
  }

  private requestFrame(): void {
    if (this.frameRequested) return;
    this.frameRequested = true;
    requestAnimationFrame(() => {
      this.frameRequested = false;
      this.madeThisFrame = 0;
      while (this.waiting.length && this.madeThisFrame < TILES_PER_FRAME) {
        this.madeThisFrame++;
        this.waiting.shift()!();
      }
      if (this.waiting.length) this.requestFrame();
    });
  }

  private acquire(assetId: string): Decode {
    let decode = this.decodes.get(assetId);
    if (!decode) {
      const bitmap = this.readBlob(assetId).then((blob) => {
        if (!blob) throw new Error(`no stored raster for ${assetId}`);
        return createImageBitmap(blob);
      });
      // A failed decode is reported to each user; nobody else waits on it.
      bitmap.catch(() => undefined);
      decode = { bitmap, users: 0, closeTimer: 0 };
      this.decodes.set(assetId, decode);
    }
    clearTimeout(decode.closeTimer);
    decode.closeTimer = 0;
    decode.users++;
    return decode;
  }

  private release(assetId: string, decode: Decode): void {
    if (--decode.users > 0) return;
    decode.closeTimer = window.setTimeout(() => this.close(assetId, decode), LINGER_MS);
    // Beyond a couple of idle decodes the oldest goes at once (the map keeps insertion order).
    const idle = [...this.decodes].filter(([, entry]) => entry.users === 0);
    for (const [id, entry] of idle.slice(0, Math.max(0, idle.length - MAX_LINGERING))) this.close(id, entry);
  }

  private close(assetId: string, decode: Decode): void {
    if (decode.users > 0) return;
    clearTimeout(decode.closeTimer);
    if (this.decodes.get(assetId) === decode) this.decodes.delete(assetId);
    decode.bitmap.then(releaseTemporaryCanvas, () => undefined);
  }
}
