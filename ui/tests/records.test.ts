// Board records: the blank board, page defaults, loading stored boards and the
// layout repair of imported documents.
import { afterEach, describe, expect, test, vi } from 'vitest';
import { DEFAULT_DOCUMENT_NAME, createBlankState, uid, type BoardState, type ImportItem, type PageRecord } from '../src/model/records';
import { completePage, normalizeFallbackState, normalizeSavedState } from '../src/model/normalize';
import {
  getImportAspectRatio,
  getImportGroupItems,
  getImportGroupKey,
  getImportHeightForWidth,
  repairDocumentGroups,
} from '../src/model/import-groups';

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

/** One page of an imported document, 1000 × 1500 pixels (aspect 1.5). */
function docPage(fields: Partial<ImportItem>): ImportItem {
  return {
    assetId: uid(), name: 'report.pdf · 1', type: 'pdf', groupId: 'g1', groupIndex: 0,
    sourcePixelWidth: 1000, sourcePixelHeight: 1500, x: 0, y: 0, width: 600, height: 900, ...fields,
  };
}

function pageWith(imports: ImportItem[], height = 1600): PageRecord {
  return { ...createBlankState().pages[0], height, imports };
}

/** A board as another session would have stored it. */
function storedBoard(fields: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    documentId: 'doc-1', name: '周会', createdAt: 1000, updatedAt: 2000, activePage: 0, coordinateWidth: 1276,
    mediaDevices: { cameraId: 'cam-9', microphoneId: 'mic-9' },
    pages: [{ id: 'p1', paper: 'grid', background: 'sand', height: 2153.25, autoBlankPageAdded: false, strokes: [], shapes: [], imports: [] }],
    ...fields,
  };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('identifiers and the blank board', () => {
  test('uid is a UUID, and time-hyphen-hex where the platform has no UUID source', () => {
    expect(uid()).toMatch(UUID);
    expect(uid()).not.toBe(uid());
    vi.stubGlobal('crypto', undefined);
    const before = Date.now();
    const [time, hex] = uid().split('-');
    expect(Number(time)).toBeGreaterThanOrEqual(before);
    expect(hex).toMatch(/^[0-9a-f]+$/);
  });

  test('a blank board has one dotted white page and no layout yet', () => {
    const before = Date.now();
    const state = createBlankState();
    expect(state).toMatchObject({
      name: DEFAULT_DOCUMENT_NAME, activePage: 0, coordinateWidth: null, mediaDevices: { cameraId: '', microphoneId: '' },
    });
    expect(state.documentId).toMatch(UUID);
    expect(state.createdAt).toBeGreaterThanOrEqual(before);
    expect(state.updatedAt).toBe(state.createdAt);
    expect(state.pages).toHaveLength(1);
    expect(state.pages[0]).toEqual({
      id: expect.stringMatching(UUID), paper: 'dots', background: 'white', height: 1600,
      autoBlankPageAdded: false, strokes: [], shapes: [], imports: [],
    });
    expect(createBlankState('讲义').name).toBe('讲义');
    expect(createBlankState().documentId).not.toBe(state.documentId);
  });
});

describe('page defaults', () => {
  test.each([
    ['no height', {}, 'height', 1600],
    ['a height that is not a number', { height: '900' }, 'height', 1600],
    ['its own height', { height: 2153.25 }, 'height', 2153.25],
    ['no shapes', {}, 'shapes', []],
    ['no imports', {}, 'imports', []],
    ['imports that are not a list', { imports: null }, 'imports', []],
    ['no strokes', {}, 'strokes', []],
    ['no blank-frame flag', {}, 'autoBlankPageAdded', false],
    ['a blank-frame flag of 1', { autoBlankPageAdded: 1 }, 'autoBlankPageAdded', true],
    ['a blank-frame flag of ""', { autoBlankPageAdded: '' }, 'autoBlankPageAdded', false],
    ['background "sky"', { background: 'sky' }, 'background', 'mint'],
    ['background "ivory"', { background: 'ivory' }, 'background', 'white'],
    ['no background', {}, 'background', 'white'],
    ['a background outside the table', { background: 'tartan' }, 'background', 'tartan'],
    ['no paper style', {}, 'paper', 'blank'],
    ['an unknown paper style', { paper: 'hexagons' }, 'paper', 'hexagons'],
  ])('a stored page with %s loads with the right value', (_, stored, field, expected) => {
    expect(completePage({ id: 'p', strokes: [], ...stored })[field]).toEqual(expected);
  });

  test('a page keeps its own fields and strokes, and the stored page is left as it was', () => {
    const stroke = { id: 's1', style: 'pen', color: '#222222', size: 3, points: [], rawPoints: [] };
    const item = docPage({ x: 5 });
    const stored = { id: 'p7', paper: 'lines', strokes: [stroke, null], imports: [item], legacyZoom: 1.25 };
    const copy = structuredClone(stored);
    const page = completePage(stored);
    expect(page).toMatchObject({ id: 'p7', paper: 'lines', legacyZoom: 1.25 });
    expect(page.strokes).toEqual([stroke]);
    expect(page.strokes[0]).toBe(stroke); // caches key on committed strokes
    page.imports[0].x = 99;
    page.strokes.push(stroke);
    expect(stored).toEqual(copy);
  });

  test('a page without an id gets a new one; something that is not a page gives an empty page', () => {
    expect(completePage({ strokes: [] }).id).toMatch(UUID);
    expect(completePage(42)).toMatchObject({ id: expect.stringMatching(UUID), height: 1600, strokes: [], shapes: [], imports: [] });
  });
});

describe('import items', () => {
  test.each([
    ['pixel size first', { sourcePixelWidth: 800, sourcePixelHeight: 600, width: 100, height: 100 }, 0.75],
    ['placement when pixels are missing', { width: 200, height: 300 }, 1.5],
    ['placement when a pixel side is 0', { sourcePixelWidth: 0, sourcePixelHeight: 600, width: 200, height: 100 }, 0.5],
    ['1 when nothing is usable', { width: -4, height: '9' }, 1],
  ])('aspect ratio from %s', (_, item, expected) => {
    expect(getImportAspectRatio(item as Partial<ImportItem>)).toBe(expected);
  });

  test.each([
    [400, 600],
    [0.5, 1.5],
    ['wide', 1.5],
    [Number.NaN, 1.5],
  ])('height for width %j is %j at aspect 1.5', (width, expected) => {
    expect(getImportHeightForWidth({ width: 10, height: 15 }, width)).toBe(expected);
  });

  test.each([
    ['its groupId', { groupId: 'g7', type: 'pdf', name: 'a.pdf · 2' }, 'g7'],
    ['type and name before " · " without one', { type: 'pdf', name: 'a · b.pdf · 3' }, 'pdf:a'],
    ['the whole name when it has no page number', { type: 'word', name: 'notes.docx' }, 'word:notes.docx'],
    ['the asset for an image', { type: 'image', name: 'cat.png · 1', assetId: 'a9' }, 'image:a9'],
  ])('group key is %s', (_, item, expected) => {
    expect(getImportGroupKey(item)).toBe(expected);
  });

  test('the group of an item: same key on the page, by page number, else by position', () => {
    const second = docPage({ assetId: 'b', groupIndex: 1 });
    const first = docPage({ assetId: 'a', groupIndex: 0 });
    const olderLow = { ...docPage({ assetId: 'd', name: 'old.pdf · 2', y: 900 }), groupId: undefined, groupIndex: undefined };
    const olderHigh = { ...docPage({ assetId: 'c', name: 'old.pdf · 1', y: 40 }), groupId: undefined, groupIndex: undefined };
    const image = docPage({ assetId: 'img', type: 'image', groupId: undefined, name: 'old.pdf · 1' });
    const page = pageWith([second, olderLow, image, first, olderHigh]);
    expect(getImportGroupItems(page, second).map((i) => i.assetId)).toEqual(['a', 'b']);
    expect(getImportGroupItems(page, olderLow).map((i) => i.assetId)).toEqual(['c', 'd']);
    expect(getImportGroupItems(page, image).map((i) => i.assetId)).toEqual(['img']);
  });
});

describe('repairDocumentGroups', () => {
  test('three pages 500, 600 and 700 wide become one column 600 wide at x 20 with gaps of 32', () => {
    const page = pageWith([
      docPage({ assetId: 'c', groupIndex: 2, width: 700, x: 30, y: 2000 }),
      docPage({ assetId: 'a', groupIndex: 0, width: 500, x: 10, y: 300 }),
      docPage({ assetId: 'b', groupIndex: 1, width: 600, x: 20, y: 120 }),
    ]);
    repairDocumentGroups(page, 1276);
    const byId = Object.fromEntries(page.imports.map((i) => [i.assetId, [i.x, i.y, i.width, i.height]]));
    // Stacked from the group's top edge (120) in page order, 900 tall each.
    expect(byId).toEqual({ a: [20, 120, 600, 900], b: [20, 1052, 600, 900], c: [20, 1984, 600, 900] });
    expect(page.height).toBe(1984 + 900 + 32 + 180);
  });

  test('two pages 500 and 700 wide take the upper middle, 700', () => {
    const page = pageWith([docPage({ groupIndex: 0, width: 500 }), docPage({ groupIndex: 1, width: 700 })]);
    repairDocumentGroups(page, 1276);
    expect(page.imports.map((i) => i.width)).toEqual([700, 700]);
  });

  test('a group wider than the page is cut to the page width at x 0', () => {
    const page = pageWith([
      docPage({ groupIndex: 0, width: 1000, x: 300 }),
      docPage({ groupIndex: 1, width: 1200, x: 350 }),
      docPage({ groupIndex: 2, width: 1100, x: 400 }),
    ]);
    repairDocumentGroups(page, 800);
    expect(page.imports.map((i) => [i.x, i.width, i.height])).toEqual([[0, 800, 1200], [0, 800, 1200], [0, 800, 1200]]);
  });

  test.each([
    ['the coordinate width', 800, undefined, 800],
    ['the logical width when the coordinate width is missing', null, 700, 700],
    ['the logical width when the coordinate width is 0', 0, 700, 700],
    ['900 before any layout', undefined, null, 900],
    ['900 when nothing is a number', 'wide', 0, 900],
    ['at least 260', 100, 700, 260],
  ])('the page width is %s', (_, coordinateWidth, logicalWidth, expected) => {
    const page = pageWith([docPage({ width: 5000 })]);
    repairDocumentGroups(page, coordinateWidth, logicalWidth);
    expect(page.imports[0].width).toBe(expected);
  });

  test('older pdf pages without groupId are grouped by name; images are never moved', () => {
    const older = (name: string, x: number, y: number, width: number) =>
      ({ ...docPage({ name, x, y, width }), groupId: undefined, groupIndex: undefined });
    const image = docPage({ type: 'image', name: 'cat.png', groupId: 'g1', x: 3, y: 1, width: 50, height: 40 });
    const page = pageWith([
      older('old.pdf · 2', 40, 1500, 400),
      image,
      older('old.pdf · 1', 60, 500, 400),
      older('other.pdf · 1', 500, 0, 200),
    ]);
    repairDocumentGroups(page, 1276);
    const [p2, img, p1, other] = page.imports;
    expect([p1.x, p1.y, p2.x, p2.y]).toEqual([60, 500, 60, 500 + 600 + 32]);
    expect([other.x, other.y, other.width]).toEqual([500, 0, 200]);
    expect([img.x, img.y, img.width, img.height]).toEqual([3, 1, 50, 40]);
  });

  test('the page grows only below the lowest document, never shrinks, and a page of images is untouched', () => {
    const tall = pageWith([docPage({ y: 100 })], 5000);
    repairDocumentGroups(tall, 1276);
    expect(tall.height).toBe(5000);
    const missing = pageWith([docPage({ y: -50, height: 1 })]) as Partial<PageRecord> & Pick<PageRecord, 'imports'>;
    delete missing.height;
    repairDocumentGroups(missing, 1276);
    expect([missing.imports[0].y, missing.height]).toEqual([0, 1600]);
    const images = pageWith([docPage({ type: 'image', x: -10, width: 9000 })], 1234);
    repairDocumentGroups(images, 1276);
    expect([images.height, images.imports[0].x, images.imports[0].width]).toEqual([1234, -10, 9000]);
  });

  test('missing geometry reads as width 1, x 0 and y 0', () => {
    const bare = { assetId: 'z', name: 'x.pdf · 1', type: 'pdf', groupId: 'g', groupIndex: 0 } as unknown as ImportItem;
    const page = pageWith([bare]);
    repairDocumentGroups(page, 1276);
    expect([bare.x, bare.y, bare.width, bare.height]).toEqual([0, 0, 1, 1]);
  });
});

describe('normalizeSavedState', () => {
  const current = (): BoardState => ({
    ...createBlankState('当前'),
    coordinateWidth: 1000,
    mediaDevices: { cameraId: 'cam-1', microphoneId: 'mic-1' },
    theme: 'kept',
  });

  test.each([
    ['no pages field', {}],
    ['an empty page list', { pages: [] }],
    ['pages that are not a list', { pages: { 0: {} } }],
    ['no page that is an object', { pages: [null, 3, 'page'] }],
  ])('a stored board with %s gives null', (_, fields) => {
    const stored = storedBoard();
    delete stored.pages;
    expect(normalizeSavedState({ ...stored, ...fields }, current())).toBeNull();
  });

  test.each([null, 'board', 7, [storedBoard()]])('a stored value %j that is not a board gives null', (stored) => {
    expect(normalizeSavedState(stored, current())).toBeNull();
  });

  test.each([
    [7, 2],
    [1, 1],
    [-3, 0],
    [1.6, 1],
    ['2', 0],
    [Number.NaN, 0],
    [undefined, 0],
  ])('activePage %j with three pages loads as %j', (activePage, expected) => {
    const pages = [{ strokes: [] }, { strokes: [] }, { strokes: [] }];
    expect(normalizeSavedState(storedBoard({ pages, activePage }), current())?.activePage).toBe(expected);
  });

  test('a page entry that is not an object is dropped and the active page stays the same page', () => {
    const state = normalizeSavedState(storedBoard({ pages: [{ id: 'a', strokes: [] }, null, { id: 'c', strokes: [] }], activePage: 2 }), current());
    expect(state?.pages.map((p) => p.id)).toEqual(['a', 'c']);
    expect(state?.activePage).toBe(1);
  });

  test('stored fields win; a missing field keeps the value of the board in memory', () => {
    const board = current();
    const stored = storedBoard({ extra: { nested: true } });
    delete stored.mediaDevices;
    delete stored.name;
    const state = normalizeSavedState(stored, board);
    expect(state).toMatchObject({
      documentId: 'doc-1', createdAt: 1000, updatedAt: 2000, coordinateWidth: 1276,
      name: '当前', theme: 'kept', extra: { nested: true }, mediaDevices: { cameraId: 'cam-1', microphoneId: 'mic-1' },
    });
    expect(state?.pages[0]).toMatchObject({ id: 'p1', paper: 'grid', background: 'sand' });
    expect(state?.mediaDevices).not.toBe(board.mediaDevices);
    expect(board.name).toBe('当前');
  });

  test('a board without documentId or createdAt gets a new id and the current time', () => {
    const board = current();
    const stored = storedBoard();
    delete stored.documentId;
    delete stored.createdAt;
    const before = Date.now();
    const state = normalizeSavedState(stored, board);
    expect(state?.documentId).toMatch(UUID);
    expect(state?.documentId).not.toBe(board.documentId);
    expect(state?.createdAt).toBeGreaterThanOrEqual(before);
  });

  test('import groups are repaired with the stored width, or the board’s own when it stores none', () => {
    const wide = () => [{ strokes: [], imports: [docPage({ width: 5000 })] }];
    expect(normalizeSavedState(storedBoard({ coordinateWidth: 800, pages: wide() }), current())?.pages[0].imports[0].width).toBe(800);
    expect(normalizeSavedState(storedBoard({ coordinateWidth: 0, pages: wide() }), current())?.pages[0].imports[0].width).toBe(1000);
    const stored = storedBoard({ pages: wide() });
    delete stored.coordinateWidth;
    const state = normalizeSavedState(stored, current());
    expect([state?.coordinateWidth, state?.pages[0].imports[0].width]).toEqual([1000, 1000]);
  });

  test('the stored object is not changed', () => {
    const stored = storedBoard({ pages: [{ strokes: [], background: 'sky', imports: [docPage({ width: 5000, x: 70 })] }] });
    const copy = structuredClone(stored);
    normalizeSavedState(stored, current());
    expect(stored).toEqual(copy);
  });
});

describe('normalizeFallbackState', () => {
  test.each([
    ['nothing stored', null],
    ['text that is not JSON', '{"pages": ['],
    ['a copy without pages', '{"documentId":"x","pages":[]}'],
    ['JSON that is not a board', '[1,2]'],
  ])('%s gives a blank board', (_, text) => {
    const state = normalizeFallbackState(text);
    expect(state.pages).toHaveLength(1);
    expect(state.pages[0]).toMatchObject({ paper: 'dots', background: 'white', strokes: [] });
    expect(state).toMatchObject({ name: DEFAULT_DOCUMENT_NAME, coordinateWidth: null, activePage: 0 });
    expect(state.documentId).toMatch(UUID);
  });

  test('a stored copy is laid over a blank board', () => {
    const stored = storedBoard({ activePage: 4 });
    delete stored.documentId;
    delete stored.mediaDevices;
    const state = normalizeFallbackState(JSON.stringify(stored));
    expect(state).toMatchObject({ name: '周会', createdAt: 1000, activePage: 0, coordinateWidth: 1276 });
    expect(state.documentId).toMatch(UUID);
    expect(state.mediaDevices).toEqual({ cameraId: '', microphoneId: '' });
    expect(state.pages[0]).toMatchObject({ id: 'p1', paper: 'grid', height: 2153.25 });
  });

  test('import groups use the stored width, else the logical width, else 900', () => {
    const withWidth = (coordinateWidth: unknown) =>
      JSON.stringify(storedBoard({ coordinateWidth, pages: [{ strokes: [], imports: [docPage({ width: 5000 })] }] }));
    expect(normalizeFallbackState(withWidth(700), 1276).pages[0].imports[0].width).toBe(700);
    expect(normalizeFallbackState(withWidth(null), 1276).pages[0].imports[0].width).toBe(1276);
    expect(normalizeFallbackState(withWidth(null)).pages[0].imports[0].width).toBe(900);
  });
});
