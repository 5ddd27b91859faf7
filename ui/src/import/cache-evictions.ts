// Which decoded tiles to drop when the cache grows past its limits.

/** Tiles kept beyond those needed at the moment. */
export const IMPORT_TILE_MAX_ITEMS = 48;
/** Total pixels of the tiles kept beyond those needed at the moment (about 96 MB of RGBA). */
export const IMPORT_TILE_MAX_PIXELS = 24_000_000;

export interface ImportCacheLimits {
  maxItems: number;
  maxPixels: number;
}

export const IMPORT_TILE_CACHE_LIMITS: Readonly<ImportCacheLimits> = {
  maxItems: IMPORT_TILE_MAX_ITEMS,
  maxPixels: IMPORT_TILE_MAX_PIXELS,
};

/** One cached tile as the eviction sees it. */
export interface ImportCacheEntryInfo {
  key: string;
  pixels: number;
  /** Monotonic milliseconds of the last use; 0 for a tile never touched. */
  touchedAt: number;
}

/**
 * The keys to evict, least recently used first, so that the cache ends within
 * the limits. `entries` come in the cache's insertion order, which breaks ties
 * between tiles touched at the same moment. Protected tiles (those on screen
 * now) are never chosen, so while they alone exceed the limits the cache
 * stays above them rather than blanking what the user sees.
 */
export function selectImportCacheEvictions(
  entries: readonly ImportCacheEntryInfo[],
  protectedKeys: ReadonlySet<string>,
  limits: Readonly<ImportCacheLimits> = IMPORT_TILE_CACHE_LIMITS,
): string[] {
  let count = entries.length;
  let total = entries.reduce((sum, entry) => sum + entry.pixels, 0);
  // Array sort is stable, so equal times keep the insertion order.
  const candidates = entries.filter((entry) => !protectedKeys.has(entry.key)).sort((a, b) => a.touchedAt - b.touchedAt);
  const evicted: string[] = [];
  for (const candidate of candidates) {
    if (count <= limits.maxItems && total <= limits.maxPixels) break;
    evicted.push(candidate.key);
    count -= 1;
    total -= candidate.pixels;
  }
  return evicted;
}
