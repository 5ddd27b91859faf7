// The tile cache: shared decodes, dropped loads after a board switch, and
// least-recently-used eviction that never takes a tile on screen.
import { describe, expect, it } from 'vitest';
import { selectImportCacheEvictions, type ImportCacheEntryInfo } from '../src/import/cache-evictions';
import { ImportTileCache, type ImportTileEntry } from '../src/import/tile-cache';
import { getImportTileSpecs, type ImportTileSpec } from '../src/import/tile-geometry';

describe('selectImportCacheEvictions', () => {
  /** `count` tiles of `edge` × `edge` pixels; tile i was last touched at `touched(i)`. */
  function tiles(count: number, edge: number, touched: (i: number) => number): ImportCacheEntryInfo[] {
    return Array.from({ length: count }, (_, i) => ({ key: `t${i}`, pixels: edge * edge, touchedAt: touched(i) }));
  }
  // Touch times out of insertion order, so that sorting by time is what picks the victims.
  const scrambled = (count: number) => (i: number) => ((i * 7) % count) + 1;
  const oldest = (entries: ImportCacheEntryInfo[], n: number): string[] =>
    [...entries].sort((a, b) => a.touchedAt - b.touchedAt).slice(0, n).map((e) => e.key);

  it.each<[string, ImportCacheEntryInfo[], (entries: ImportCacheEntryInfo[]) => Set<string>, number]>([
    ['60 small tiles, none needed: 12 go', tiles(60, 100, scrambled(60)), () => new Set(), 12],
    ['30 full tiles, none needed: 8 go, leaving 23,068,672 pixels', tiles(30, 1024, scrambled(30)), () => new Set(), 8],
    ['48 small tiles are within the limits', tiles(48, 100, scrambled(48)), () => new Set(), 0],
    ['60 needed tiles: none goes', tiles(60, 100, scrambled(60)), (e) => new Set(e.map((t) => t.key)), 0],
    ['23 full tiles exceed the pixels by themselves: 1 goes', tiles(23, 1024, scrambled(23)), () => new Set(), 1],
  ])('%s', (_name, entries, protect, evictedCount) => {
    expect(selectImportCacheEvictions(entries, protect(entries))).toEqual(oldest(entries, evictedCount));
  });

  it('passes over needed tiles, however old, and evicts the next oldest instead', () => {
    const entries = tiles(50, 100, (i) => i + 1);
    expect(selectImportCacheEvictions(entries, new Set(['t0', 't2']))).toEqual(['t1', 't3']);
  });

  it('stops short of the limits when only needed tiles remain', () => {
    const entries = tiles(30, 1024, (i) => i + 1);
    const needed = new Set(entries.slice(0, 25).map((e) => e.key));
    expect(selectImportCacheEvictions(entries, needed)).toEqual(['t25', 't26', 't27', 't28', 't29']);
  });

  it('keeps the insertion order between tiles touched at the same time, untouched ones first', () => {
    const entries = [
      { key: 'late', pixels: 1, touchedAt: 9 },
      { key: 'b', pixels: 1, touchedAt: 5 },
      { key: 'a', pixels: 1, touchedAt: 5 },
      { key: 'never', pixels: 1, touchedAt: 0 },
    ];
    expect(selectImportCacheEvictions(entries, new Set(), { maxItems: 1, maxPixels: 100 })).toEqual(['never', 'b', 'a']);
  });
});

/** A raster double that records whether its pixels were let go. */
interface FakeRaster {
  width: number;
  height: number;
  freed: boolean;
}

interface Deferred {
  resolve(raster: FakeRaster): void;
  reject(error: Error): void;
}

/** A cache whose decodes wait until the test settles them, on a clock the test sets. */
function harness(activeKeys: Set<string> = new Set()) {
  const decodes = new Map<string, Deferred[]>();
  const stored: string[] = [];
  const clock = { now: 0 };
  const cache = new ImportTileCache<FakeRaster>({
    decodeTile: (spec) =>
      new Promise<FakeRaster>((resolve, reject) => {
        decodes.set(spec.key, [...(decodes.get(spec.key) ?? []), { resolve, reject }]);
      }),
    freeRaster: (raster) => {
      raster.freed = true;
    },
    activeKeys: () => activeKeys,
    tileStored: (entry) => stored.push(entry.spec.key),
    now: () => clock.now,
  });
  const raster = (spec: ImportTileSpec): FakeRaster => ({ width: spec.sw, height: spec.sh, freed: false });
  /** Settles the latest decode of that tile with a raster of its size. */
  const finish = (spec: ImportTileSpec): FakeRaster => {
    const made = raster(spec);
    (decodes.get(spec.key)?.at(-1) as Deferred).resolve(made);
    return made;
  };
  const decodeCount = (spec: ImportTileSpec): number => decodes.get(spec.key)?.length ?? 0;
  return { cache, clock, stored, decodes, finish, decodeCount };
}

/** The tiles of a 3,000 × 2,000 image: full ones, narrow ones, short ones. */
const [tile, , lastInRow] = getImportTileSpecs({
  assetId: 'photo',
  sourcePixelWidth: 3000,
  sourcePixelHeight: 2000,
  x: 0,
  y: 0,
  width: 3000,
  height: 2000,
});
const otherAsset = getImportTileSpecs({ assetId: 'scan', sourcePixelWidth: 10, sourcePixelHeight: 10, width: 10, height: 10 })[0];

/** `count` tiles of 100 × 100 pixels, one per asset. */
const smallTiles = (count: number): ImportTileSpec[] =>
  Array.from({ length: count }, (_, i) =>
    getImportTileSpecs({ assetId: `a${i}`, sourcePixelWidth: 100, sourcePixelHeight: 100, width: 100, height: 100 })[0],
  );

describe('ImportTileCache', () => {
  it('shares one decode among every request for a tile, then answers from the cache and touches it', async () => {
    const { cache, clock, finish, decodeCount, stored } = harness();
    clock.now = 10;
    const first = cache.loadImportedTile(lastInRow);
    const second = cache.loadImportedTile(lastInRow);
    expect(decodeCount(lastInRow)).toBe(1);
    expect(cache.importTileLoadPending.has(lastInRow.key)).toBe(true);
    const raster = finish(lastInRow);
    const entry = (await first) as ImportTileEntry<FakeRaster>;
    expect(await second).toBe(entry);
    expect(entry).toEqual({ canvas: raster, assetId: 'photo', spec: lastInRow });
    expect(cache.importTileCacheMeta.get(lastInRow.key)).toEqual({ pixels: 952 * 1024, touchedAt: 10 });
    expect(cache.importTileLoadPending.size).toBe(0);
    expect(stored).toEqual([lastInRow.key]);

    clock.now = 25;
    expect(await cache.loadImportedTile(lastInRow)).toBe(entry);
    expect(decodeCount(lastInRow)).toBe(1);
    expect(cache.importTileCacheMeta.get(lastInRow.key)?.touchedAt).toBe(25);
  });

  it('answers nothing for a tile that cannot be decoded, keeps nothing, and decodes again when asked again', async () => {
    const { cache, decodes, decodeCount, finish } = harness();
    const failed = cache.loadImportedTile(tile);
    decodes.get(tile.key)?.[0].reject(new Error('missing blob'));
    expect(await failed).toBeNull();
    expect(cache.importTileCache.size).toBe(0);
    expect(cache.importTileLoadPending.size).toBe(0);

    const retry = cache.loadImportedTile(tile);
    expect(decodeCount(tile)).toBe(2);
    finish(tile);
    expect(await retry).not.toBeNull();
  });

  it('leaves nothing in the cache when another board is opened while tiles are loading', async () => {
    const { cache, finish, stored } = harness();
    const loads = [cache.loadImportedTile(tile), cache.loadImportedTile(otherAsset)];
    cache.clearImportTileCache();
    expect(cache.importTileLoadPending.size).toBe(0);
    const rasters = [finish(tile), finish(otherAsset)];
    expect(await Promise.all(loads)).toEqual([null, null]);
    expect(cache.importTileCache.size).toBe(0);
    expect(rasters.map((r) => r.freed)).toEqual([true, true]);
    expect(stored).toEqual([]);
  });

  it('releases every cached tile on a clear', async () => {
    const { cache, finish } = harness();
    const load = cache.loadImportedTile(tile);
    const raster = finish(tile);
    await load;
    cache.clearImportTileCache();
    expect(raster.freed).toBe(true);
    expect(cache.importTileCache.size).toBe(0);
    expect(cache.importTileCacheMeta.size).toBe(0);
  });

  it('keeps a load started after a clear, even when the older load of the same tile ends later', async () => {
    const { cache, decodes, finish } = harness();
    const stale = cache.loadImportedTile(tile);
    cache.clearImportTileCache();
    const fresh = cache.loadImportedTile(tile);
    const [staleDecode] = decodes.get(tile.key) as Deferred[];
    staleDecode.resolve({ width: 1024, height: 1024, freed: false });
    expect(await stale).toBeNull();
    expect(cache.importTileLoadPending.get(tile.key)?.promise).toBe(fresh);
    finish(tile);
    expect((await fresh)?.spec).toBe(tile);
    expect(cache.importTileCache.has(tile.key)).toBe(true);
  });

  it('after each load evicts the least recently used tiles beyond the limits, sparing those on screen', async () => {
    const specs = smallTiles(49);
    const onScreen = new Set([specs[0].key]);
    const { cache, clock, finish } = harness(onScreen);
    const rasters: FakeRaster[] = [];
    for (const spec of specs) {
      clock.now += 1;
      const load = cache.loadImportedTile(spec);
      rasters.push(finish(spec));
      await load;
    }
    // The 49th tile pushed the count past 48: the oldest is on screen, so the next oldest goes.
    expect(cache.importTileCache.size).toBe(48);
    expect(cache.importTileCache.has(specs[0].key)).toBe(true);
    expect(cache.importTileCache.has(specs[1].key)).toBe(false);
    expect(cache.importTileCacheMeta.has(specs[1].key)).toBe(false);
    expect(rasters.filter((r) => r.freed)).toEqual([rasters[1]]);
  });

  it('evicts by last use, not by load order', async () => {
    const specs = smallTiles(50);
    const { cache, clock, finish } = harness();
    const loadAll = async (some: ImportTileSpec[]) => {
      for (const spec of some) {
        const load = cache.loadImportedTile(spec);
        finish(spec);
        await load;
      }
    };
    await loadAll(specs.slice(0, 48));
    // The first two tiles loaded are used again later, so the next two are the least recently used.
    clock.now = 100;
    await loadAll(specs.slice(0, 2));
    await loadAll(specs.slice(48));
    const gone = specs.filter((spec) => !cache.importTileCache.has(spec.key)).map((spec) => spec.key);
    expect(gone).toEqual([specs[2].key, specs[3].key]);
  });
});
