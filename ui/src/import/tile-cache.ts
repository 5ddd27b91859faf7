// The decoded tiles of imported items, kept in memory within fixed limits.
//
// Decoding, freeing and the reactions to a new tile are the caller's, given as
// hooks: this class only decides what is cached, shared, dropped and evicted.
import { numberOr } from '../model/values';
import { IMPORT_TILE_CACHE_LIMITS, selectImportCacheEvictions, type ImportCacheLimits } from './cache-evictions';
import type { ImportTileSpec } from './tile-geometry';

/** A decoded tile raster; only its size matters here. */
export interface TileRaster {
  readonly width: number;
  readonly height: number;
}

export interface ImportTileEntry<R extends TileRaster> {
  /** The decoded raster, which is also the element the document layer shows. */
  canvas: R;
  assetId: string;
  spec: ImportTileSpec;
}

export interface ImportTileMeta {
  /** Raster width × height, each at least 1. */
  pixels: number;
  /** Monotonic milliseconds of the last use. */
  touchedAt: number;
}

export interface ImportTileCacheHooks<R extends TileRaster> {
  /** Reads the asset's blob and decodes the tile's source rectangle; fails on a missing blob or a bad region. */
  decodeTile(spec: ImportTileSpec): Promise<R>;
  /** Takes the raster out of the document layer if it is there and lets go of its pixels. */
  freeRaster(raster: R): void;
  /** Keys of the tiles needed on screen now; a prune after a load keeps them. */
  activeKeys(): ReadonlySet<string>;
  /** A new tile is cached: whatever shows tiles may redraw. */
  tileStored(entry: ImportTileEntry<R>): void;
  /** Monotonic milliseconds. */
  now(): number;
  limits?: Readonly<ImportCacheLimits>;
}

const rasterPixels = (raster: TileRaster): number =>
  Math.max(1, numberOr(raster.width, 0)) * Math.max(1, numberOr(raster.height, 0));

/** A decode in flight, shared by everyone asking for its tile. */
export interface PendingTileLoad<R extends TileRaster> {
  assetId: string;
  promise: Promise<ImportTileEntry<R> | null>;
}

const NO_KEYS: ReadonlySet<string> = new Set();

export class ImportTileCache<R extends TileRaster> {
  private readonly cache = new Map<string, ImportTileEntry<R>>();
  private readonly meta = new Map<string, ImportTileMeta>();
  private readonly pending = new Map<string, PendingTileLoad<R>>();
  private readonly generation = new Map<string, number>();

  constructor(private readonly hooks: ImportTileCacheHooks<R>) {}

  /** Tile key → cached entry, in the order the tiles were stored. */
  get importTileCache(): ReadonlyMap<string, ImportTileEntry<R>> {
    return this.cache;
  }

  get importTileCacheMeta(): ReadonlyMap<string, Readonly<ImportTileMeta>> {
    return this.meta;
  }

  /** Tile key → the load in flight for it. */
  get importTileLoadPending(): ReadonlyMap<string, Readonly<PendingTileLoad<R>>> {
    return this.pending;
  }

  /** Asset id → a counter raised whenever loads of that asset must no longer land. */
  get importTileGeneration(): ReadonlyMap<string, number> {
    return this.generation;
  }

  /**
   * The cached tile for `spec`, decoding it first when needed. Any number of
   * callers asking for the same tile share one decode. Answers null when the
   * tile could not be made or the cache was cleared meanwhile; a failed tile
   * is simply asked for again at the next refresh.
   */
  loadImportedTile(spec: ImportTileSpec): Promise<ImportTileEntry<R> | null> {
    const cached = this.cache.get(spec.key);
    if (cached) {
      this.touchImportedTile(spec.key, cached);
      return Promise.resolve(cached);
    }
    const inFlight = this.pending.get(spec.key);
    if (inFlight) return inFlight.promise;
    const load: PendingTileLoad<R> = { assetId: spec.assetId, promise: this.decodeAndStore(spec) };
    this.pending.set(spec.key, load);
    // Registered before any caller can await the load, so a caller that asks
    // again after a failure starts a new decode. A load that outlived a
    // clear leaves the newer load under its key alone.
    void load.promise.then(() => {
      if (this.pending.get(spec.key) === load) this.pending.delete(spec.key);
    });
    return load.promise;
  }

  /** Marks a tile as just used, with its raster's current size. */
  touchImportedTile(key: string, entry: ImportTileEntry<R>): void {
    this.meta.set(key, { pixels: rasterPixels(entry.canvas), touchedAt: this.hooks.now() });
  }

  /** Drops one tile: off the layer, pixels freed, forgotten. */
  releaseImportedTile(key: string): void {
    const entry = this.cache.get(key);
    if (entry) this.hooks.freeRaster(entry.canvas);
    this.cache.delete(key);
    this.meta.delete(key);
  }

  /** Evicts least recently used tiles until the cache is within its limits, never one of `protectedKeys`. */
  pruneImportTileCache(protectedKeys: ReadonlySet<string> = NO_KEYS): void {
    const entries = [...this.cache].map(([key, entry]) => {
      const meta = this.meta.get(key);
      return { key, pixels: meta?.pixels ?? rasterPixels(entry.canvas), touchedAt: meta?.touchedAt ?? 0 };
    });
    const limits = this.hooks.limits ?? IMPORT_TILE_CACHE_LIMITS;
    for (const key of selectImportCacheEvictions(entries, protectedKeys, limits)) this.releaseImportedTile(key);
  }

  /**
   * Forgets every tile, for another board: the tiles of the old one must not
   * show on the new one, including those still decoding, which land nowhere.
   */
  clearImportTileCache(): void {
    const assets = new Set<string>();
    for (const entry of this.cache.values()) assets.add(entry.assetId);
    for (const load of this.pending.values()) assets.add(load.assetId);
    for (const assetId of assets) this.generation.set(assetId, this.generationOf(assetId) + 1);
    for (const key of [...this.cache.keys()]) this.releaseImportedTile(key);
    this.pending.clear();
  }

  private generationOf(assetId: string): number {
    return this.generation.get(assetId) ?? 0;
  }

  private async decodeAndStore(spec: ImportTileSpec): Promise<ImportTileEntry<R> | null> {
    const started = this.generationOf(spec.assetId);
    try {
      const canvas = await this.hooks.decodeTile(spec);
      if (this.generationOf(spec.assetId) !== started) {
        this.hooks.freeRaster(canvas);
        return null;
      }
      const entry: ImportTileEntry<R> = { canvas, assetId: spec.assetId, spec };
      this.cache.set(spec.key, entry);
      this.touchImportedTile(spec.key, entry);
      this.pruneImportTileCache(this.hooks.activeKeys());
      this.hooks.tileStored(entry);
      return entry;
    } catch {
      // A tile that cannot be made stays empty on screen; nothing to tell the user.
      return null;
    }
  }
}
