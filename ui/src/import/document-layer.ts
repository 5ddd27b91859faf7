// The document layer: imported pictures and document pages under the ink,
// shown as tiles of their stored rasters. Only tiles near what the user sees
// are decoded and placed; the rest wait in a bounded cache or on disk, so a
// board of forty imported pages scrolls like an empty one.
import type { BoardChange } from '../model/board-change';
import type { ImportItem, PageRecord } from '../model/records';
import { decodeImage, releaseTemporaryCanvas } from './raster';
import { SharedDecodes } from './shared-decodes';
import { ImportTileCache, type ImportTileEntry } from './tile-cache';
import {
  getImportActiveMargin,
  getImportTileSpecs,
  getNeededImportTileSpecs,
  itemIntersectsBounds,
  type ImportBounds,
  type ImportTileSpec,
} from './tile-geometry';

export interface DocumentLayerHost {
  /** The element the tiles are placed in, covering the page. */
  readonly layer: HTMLElement;
  page(): PageRecord;
  /** The page's width and shown height in page units. */
  logicalWidth(): number;
  logicalHeight(): number;
  /** The visible rectangle of the page in page units. */
  visibleRect(): ImportBounds;
  readAsset(assetId: string): Promise<Blob | undefined>;
  /** A tile was decoded: a recording scene that draws tiles must redraw. */
  tileStored(): void;
}

type TileEntry = ImportTileEntry<HTMLCanvasElement>;

const TILE_CLASS = 'document-layer-item';
const FRAME_CLASS = 'document-page-frame';
/** Items that are pages of a document get a sheet under their tiles; pictures keep their own edges. */
const isDocumentPage = (item: ImportItem): boolean => item.type !== 'image';
const percent = (value: number, whole: number): string => `${whole > 0 ? (value / whole) * 100 : 0}%`;

/** Positions an element over a rectangle of the page, in shares of the page so zooming needs no update. */
function place(element: HTMLElement, rect: ImportBounds, width: number, height: number): void {
  const style = element.style;
  style.left = percent(rect.x, width);
  style.top = percent(rect.y, height);
  style.width = percent(rect.width, width);
  style.height = percent(rect.height, height);
}

export class DocumentLayer {
  readonly tiles: ImportTileCache<HTMLCanvasElement>;
  /** The pending frame of a refresh, or 0. */
  importLayerRaf = 0;
  private readonly decodes: SharedDecodes;
  /** The sheet under each document page near the view, by asset id. */
  private readonly frames = new Map<string, HTMLElement>();

  constructor(private readonly host: DocumentLayerHost) {
    this.decodes = new SharedDecodes((assetId) => host.readAsset(assetId));
    this.tiles = new ImportTileCache<HTMLCanvasElement>({
      decodeTile: (spec) => this.decodes.cut(spec.assetId, spec),
      freeRaster: (canvas) => {
        canvas.remove();
        releaseTemporaryCanvas(canvas);
      },
      activeKeys: () => this.getActiveImportTileKeys(),
      tileStored: (entry) => {
        host.tileStored();
        if (host.page().imports.some((item) => item?.assetId === entry.assetId)) this.scheduleImportedLayerRender();
      },
      now: () => performance.now(),
    });
  }

  /** Keeps the layer in line with the board: another board forgets every tile, anything else refreshes. */
  follow(change: BoardChange): void {
    if (change.type === 'replaced' && change.cause !== 'undo' && change.cause !== 'redo') this.clearImportTileCache();
    if (change.type === 'replaced' || change.pageFields.has('imports') || change.boardFields.has('activePage')) {
      this.scheduleImportedLayerRender();
    }
  }

  /** The visible rectangle, or none before the page is laid out. */
  private visible(): ImportBounds | null {
    return this.host.logicalWidth() ? this.host.visibleRect() : null;
  }

  private neededSpecs(visible: ImportBounds | null): ImportTileSpec[] {
    return visible ? getNeededImportTileSpecs(this.items(), visible) : [];
  }

  /** The document pages that meet the visible rectangle widened by the active margin. */
  private neededPages(visible: ImportBounds | null): ImportItem[] {
    if (!visible) return [];
    const margin = getImportActiveMargin(visible.height);
    return this.items().filter((item) => isDocumentPage(item) && itemIntersectsBounds(item, visible, margin));
  }

  private items(): ImportItem[] {
    return this.host.page().imports.filter((item): item is ImportItem => Boolean(item?.assetId));
  }

  /** The keys of the tiles the layer needs now. */
  getActiveImportTileKeys(): Set<string> {
    return new Set(this.neededSpecs(this.visible()).map((spec) => spec.key));
  }

  scheduleImportedLayerRender(): void {
    if (this.importLayerRaf) return;
    this.importLayerRaf = requestAnimationFrame(() => {
      this.importLayerRaf = 0;
      this.renderImportedLayer();
    });
  }

  /** Places the tiles near the visible rectangle and takes away the others; missing tiles start loading. */
  renderImportedLayer(): void {
    const layer = this.host.layer;
    // A page without imported items (most boards) costs a scroll frame nothing.
    if (!layer.childElementCount && !this.host.page().imports.length) return;
    // One read of the layout per refresh: it serves the tiles and the sheets.
    const visible = this.visible();
    const specs = this.neededSpecs(visible);
    const needed = new Set(specs.map((spec) => spec.key));
    for (const element of [...layer.children] as HTMLElement[]) {
      if (element.dataset.tileKey !== undefined && !needed.has(element.dataset.tileKey)) element.remove();
    }
    const width = this.host.logicalWidth();
    const height = this.host.logicalHeight();
    this.showFrames(this.neededPages(visible), width, height);
    for (const spec of specs) {
      const entry = this.tiles.importTileCache.get(spec.key);
      if (!entry) {
        void this.tiles.loadImportedTile(spec);
        continue;
      }
      this.tiles.touchImportedTile(spec.key, entry);
      this.show(entry, spec, width, height);
    }
    this.tiles.pruneImportTileCache(needed);
  }

  /**
   * A white sheet with a soft edge under each document page, shown at once:
   * the page's extent is visible while its tiles decode, and a white page
   * stays distinct from white paper.
   */
  private showFrames(pages: readonly ImportItem[], width: number, height: number): void {
    const shown = new Set(pages.map((item) => item.assetId));
    for (const [assetId, frame] of this.frames) {
      if (shown.has(assetId)) continue;
      frame.remove();
      this.frames.delete(assetId);
    }
    for (const item of pages) {
      let frame = this.frames.get(item.assetId);
      if (!frame) {
        frame = document.createElement('div');
        frame.className = FRAME_CLASS;
        frame.dataset.frameOf = item.assetId;
        this.frames.set(item.assetId, frame);
        // Sheets lie under every tile.
        this.host.layer.prepend(frame);
      }
      place(frame, item, width, height);
    }
  }

  private show(entry: TileEntry, spec: ImportTileSpec, width: number, height: number): void {
    const canvas = entry.canvas;
    if (canvas.parentNode !== this.host.layer) {
      canvas.dataset.assetId = spec.assetId;
      canvas.dataset.tileKey = spec.key;
      canvas.className = TILE_CLASS;
      canvas.draggable = false;
      this.host.layer.append(canvas);
    }
    // The item may have moved or the page grown since the tile was placed.
    place(canvas, spec, width, height);
  }

  /** Loads every missing tile of the items that meet the widened bounds; settles when all have. */
  async ensureImportTilesForBounds(bounds: ImportBounds = this.host.visibleRect(), margin = 0): Promise<void> {
    const loads = this.items()
      .filter((item) => itemIntersectsBounds(item, bounds, margin))
      .flatMap((item) => getImportTileSpecs(item, bounds, margin))
      .map((spec) => this.tiles.loadImportedTile(spec));
    await Promise.all(loads);
  }

  /**
   * Draws the cached tiles of the items that meet `bounds` into a context
   * that maps page units; missing tiles start loading and are left out.
   */
  drawImportedItems(context: CanvasRenderingContext2D, bounds: ImportBounds | null = null): void {
    for (const item of this.items()) {
      if (bounds && !itemIntersectsBounds(item, bounds)) continue;
      for (const spec of getImportTileSpecs(item, bounds)) {
        const entry = this.tiles.importTileCache.get(spec.key);
        if (!entry) {
          void this.tiles.loadImportedTile(spec);
          continue;
        }
        this.tiles.touchImportedTile(spec.key, entry);
        context.drawImage(entry.canvas, spec.x, spec.y, spec.width, spec.height);
      }
    }
  }

  /**
   * Draws `items` (every item of the active page by default) at their full
   * stored resolution, one decode at a time; a missing or bad raster is skipped.
   */
  async drawAllImportedItemsForExport(
    context: CanvasRenderingContext2D,
    items: readonly ImportItem[] = this.items(),
  ): Promise<void> {
    for (const item of items) {
      if (!item?.assetId) continue;
      const blob = await this.host.readAsset(item.assetId).catch(() => undefined);
      if (!blob) continue;
      const raster = await decodeImage(blob).catch(() => null);
      if (!raster) continue;
      try {
        context.drawImage(raster, item.x, item.y, item.width, item.height);
      } finally {
        releaseTemporaryCanvas(raster);
      }
    }
  }

  /** Forgets every tile, including loads still in flight (another board is opening). */
  clearImportTileCache(): void {
    this.tiles.clearImportTileCache();
    this.frames.clear();
    this.host.layer.replaceChildren();
  }
}
