// Layout of the page on screen: sheet width, frame shape, page height in
// whole frames, page growth checks, zoom, visible area and bitmap density.
import { describe, expect, test } from 'vitest';
import {
  clampZoom,
  fitCanvasDensity,
  grownPageHeight,
  hasContentInTrailingFrame,
  isMobilePlatform,
  liveCanvasBitmapSize,
  pageHeightInFrames,
  resolveCanvasLayout,
  STANDARD_CANVAS_ASPECT,
  visibleCanvasRect,
} from '../src/board/layout';

const desktop = { screenWidth: 1920, screenHeight: 1080, windowWidth: 1400, windowHeight: 900 };

describe('resolveCanvasLayout', () => {
  test('a new document in a 1300 px scroll area: width 1276, frames of 717.75, page of three frames', () => {
    const { canvasAspect, targetWidth } = resolveCanvasLayout({ ...desktop, scrollWidth: 1300 });
    expect(targetWidth).toBe(1276);
    expect(canvasAspect).toBe(16 / 9);
    const frameHeight = targetWidth / canvasAspect;
    expect(frameHeight).toBe(717.75);
    expect(pageHeightInFrames(1600, frameHeight)).toBe(2153.25);
  });

  test('re-opened in a 900 px area of a 1000 px window the fixed page width is shown at 868 px', () => {
    const coordinateWidth = 1276;
    const { targetWidth } = resolveCanvasLayout({ ...desktop, windowWidth: 1000, scrollWidth: 900 });
    expect(targetWidth).toBe(868);
    expect(targetWidth / coordinateWidth).toBeCloseTo(0.68025, 5);
  });

  test.each([
    ['wide window', 1400, 1000, 976],
    ['window of exactly 1050 px', 1050, 1000, 968],
    ['window of exactly 720 px', 720, 700, 678],
    ['narrow scroll area', 1400, 200, 260],
    ['no scroll area yet', 1400, 0, 260],
  ])('gutter and minimum width: %s', (_name, windowWidth, scrollWidth, expected) => {
    expect(resolveCanvasLayout({ ...desktop, windowWidth, scrollWidth }).targetWidth).toBe(expected);
  });

  test('focus mode uses the whole scroll area and frames shaped like the screen', () => {
    const landscape = resolveCanvasLayout({ ...desktop, focusMode: true, scrollWidth: 1920 });
    expect(landscape).toEqual({ canvasAspect: 1920 / 1080, targetWidth: 1920 });
    const small = resolveCanvasLayout({ ...desktop, focusMode: true, scrollWidth: 200 });
    expect(small.targetWidth).toBe(200);
  });

  test('a portrait tablet gets tall frames whatever way the screen reports its sides', () => {
    const portrait = { mobile: true, windowWidth: 800, windowHeight: 1280, scrollWidth: 800 };
    const a = resolveCanvasLayout({ ...portrait, screenWidth: 800, screenHeight: 1280 });
    const b = resolveCanvasLayout({ ...portrait, screenWidth: 1280, screenHeight: 800 });
    expect(a.canvasAspect).toBeCloseTo(800 / 1280, 12);
    expect(b.canvasAspect).toBe(a.canvasAspect);
    expect(a.targetWidth).toBe(800 - 32);
  });

  test('without a screen size the window stands in; without anything the frame is square', () => {
    expect(resolveCanvasLayout({ mobile: true, windowWidth: 1200, windowHeight: 600 }).canvasAspect).toBe(2);
    expect(resolveCanvasLayout({ focusMode: true })).toEqual({ canvasAspect: 1, targetWidth: 0 });
    expect(resolveCanvasLayout()).toEqual({ canvasAspect: STANDARD_CANVAS_ASPECT, targetWidth: 260 });
  });
});

describe('isMobilePlatform', () => {
  const chromeDesktop = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/102.0.5005.61 Safari/537.36';
  test.each([
    ['Windows desktop', { userAgent: chromeDesktop, platform: 'Win32', maxTouchPoints: 10 }, false],
    ['Android phone', { userAgent: 'Mozilla/5.0 (Linux; Android 13; Pixel 7) Mobile Safari/537.36' }, true],
    ['iPhone', { userAgent: 'Mozilla/5.0 (iPhone; CPU iPhone OS 16_0 like Mac OS X)' }, true],
    ['old iPad', { userAgent: 'Mozilla/5.0 (iPad; CPU OS 12_0 like Mac OS X)' }, true],
    ['iPod in lower case', { userAgent: 'something ipod something' }, true],
    ['iPadOS posing as a Mac', { userAgent: 'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)', platform: 'MacIntel', maxTouchPoints: 5 }, true],
    ['Mac with one touch point', { platform: 'MacIntel', maxTouchPoints: 1 }, false],
    ['Mac without touch', { platform: 'MacIntel', maxTouchPoints: 0 }, false],
    ['client hints say mobile', { userAgent: chromeDesktop, userAgentData: { mobile: true } }, true],
    ['client hints say desktop', { userAgent: chromeDesktop, userAgentData: { mobile: false } }, false],
    ['nothing known', {}, false],
  ])('%s', (_name, nav, expected) => {
    expect(isMobilePlatform(nav)).toBe(expected);
  });
});

describe('pageHeightInFrames', () => {
  test.each([
    ['a missing height gives the default rounded up', undefined, 717.75, 2153.25],
    ['a text height counts as 0', '5000', 717.75, 2153.25],
    ['a stored height beyond the default rounds up to whole frames', 2200, 717.75, 2871],
    ['a whole number of frames stays', 2871, 717.75, 2871],
    ['a sliver of rounding noise adds no frame', 2871 + 717.75 * 5e-8, 717.75, 2871],
    ['more than the noise adds a frame', 2871 + 717.75 * 1e-6, 717.75, 3588.75],
    ['tall frames: at least two of them', 0, 1000, 2000],
    ['frames dividing the default exactly', 1600, 400, 1600],
  ])('%s', (_name, stored, frameHeight, expected) => {
    expect(pageHeightInFrames(stored, frameHeight)).toBeCloseTo(expected, 9);
  });

  test('the result is always a whole number of frames', () => {
    const frameHeight = 1276 / (2560 / 1440);
    for (const stored of [0, 1600, 1601, 3333.3, 10_000]) {
      const frames = pageHeightInFrames(stored, frameHeight) / frameHeight;
      expect(Math.abs(frames - Math.round(frames))).toBeLessThan(1e-9);
      expect(frames * frameHeight).toBeGreaterThanOrEqual(Math.max(1600, stored) - 1e-6);
    }
  });
});

describe('grownPageHeight', () => {
  // The shown page must get exactly one frame longer, whatever the stored
  // height is: below the minimum, between frames or on a frame boundary.
  test.each([
    ['the default height', 1600, 717.75],
    ['a whole number of frames', 2871, 717.75],
    ['between two frames', 2200, 717.75],
    ['below the two-frame minimum of tall frames', 1600, 1000],
    ['nothing stored', undefined, 717.75],
    ['broken height', Number.NaN, 717.75],
    ['frames of a focus-mode screen', 2281.5, 845],
  ])('%s', (_name, stored, frameHeight) => {
    const grown = grownPageHeight(stored, frameHeight);
    expect(pageHeightInFrames(grown, frameHeight)).toBeCloseTo(pageHeightInFrames(stored, frameHeight) + frameHeight, 9);
    expect(grown).toBeGreaterThan(Number(stored) || 0);
  });

  test('a stored height above the minimum grows by exactly one frame', () => {
    expect(grownPageHeight(1600, 717.75)).toBe(2317.75);
    expect(grownPageHeight(2200, 717.75)).toBe(2917.75);
  });
});

describe('hasContentInTrailingFrame', () => {
  // A page of three frames of 700 units: the last frame starts at 1400.
  const frame = 700;
  const page = (content: object) => ({ height: 2100, strokes: [], shapes: [], imports: [], ...content });
  const bottomOf = (shape: { y: number; height: number }) => shape.y + shape.height;
  const stroke = (...ys: number[]) => ({ points: ys.map((y) => ({ x: 10, y })) });

  test.each([
    ['an empty page', {}, false],
    ['a stroke ending above the last frame', { strokes: [stroke(100, 1399.9)] }, false],
    ['a stroke with a sample exactly on the boundary', { strokes: [stroke(100, 1400)] }, true],
    ['a shape whose bottom touches the boundary', { shapes: [{ y: 1300, height: 100 }] }, false],
    ['a shape reaching below the boundary', { shapes: [{ y: 1300, height: 100.5 }] }, true],
    ['an import item ending on the boundary', { imports: [{ y: 1000, height: 400 }] }, false],
    ['an import item reaching below it', { imports: [{ y: 1000, height: 401 }] }, true],
  ])('%s', (_name, content, expected) => {
    expect(hasContentInTrailingFrame(page(content), frame, bottomOf)).toBe(expected);
  });

  test('shapes are judged by the bounds the caller computes (rotation included)', () => {
    const rotated = { y: 1300, height: 50, rotation: Math.PI / 2 };
    const seen: unknown[] = [];
    const rotatedBottom = (shape: typeof rotated) => {
      seen.push(shape);
      return shape.rotation ? 1450 : shape.y + shape.height;
    };
    expect(hasContentInTrailingFrame(page({ shapes: [rotated] }), frame, rotatedBottom)).toBe(true);
    expect(seen).toEqual([rotated]);
    expect(hasContentInTrailingFrame(page({ shapes: [rotated] }), frame, () => null)).toBe(false);
  });

  test('without a usable frame height nothing counts', () => {
    const full = page({ strokes: [stroke(2000)] });
    for (const frameHeight of [0, -700, Number.NaN]) {
      expect(hasContentInTrailingFrame(full, frameHeight, bottomOf)).toBe(false);
    }
  });

  test('missing lists and broken entries are skipped, not fatal', () => {
    const broken = {
      height: 2100,
      strokes: [null, { points: null }, { points: [null, 7, { y: 'deep' }, { y: Number.NaN }] }, stroke(1500)],
      imports: [null, { y: 1800 }, { y: 'x', height: 900 }],
    };
    expect(hasContentInTrailingFrame(broken, frame, bottomOf)).toBe(true);
    broken.strokes.pop();
    expect(hasContentInTrailingFrame(broken, frame, bottomOf)).toBe(false);
    expect(hasContentInTrailingFrame({ height: 2100 }, frame, bottomOf)).toBe(false);
    expect(hasContentInTrailingFrame({ height: 2100, shapes: [null as never] }, frame, bottomOf)).toBe(false);
  });
});

describe('clampZoom', () => {
  test.each([
    [2, 1.8],
    [0.634, 0.63],
    [0.636, 0.64],
    [0.1, 0.6],
    [-3, 0.6],
    [Number.POSITIVE_INFINITY, 1.8],
    [Number.NaN, 1],
    ['1.5', 1],
    [undefined, 1],
  ])('%s gives %s', (value, expected) => {
    expect(clampZoom(value)).toBe(expected);
  });
});

describe('visibleCanvasRect', () => {
  const scroll = { left: 0, top: 50, width: 1300, height: 800 };

  test('scrolled down by 1000 px at display scale 868/1276 and zoom 1', () => {
    // The sheet is centred with a gutter; its top left the area 1000 px ago.
    const sheet = { left: 216, top: 50 + 12 - 1000, width: 868, height: 4306.5 * (868 / 1276) };
    const rect = visibleCanvasRect(scroll, sheet, 1276, 4306.5);
    const k = 868 / 1276;
    expect(rect.x).toBe(0);
    expect(rect.y).toBeCloseTo(988 / k, 9);
    expect(rect.width).toBeCloseTo(1276, 9);
    expect(rect.height).toBeCloseTo(800 / k, 9);
  });

  test('zoomed in, only the middle of the page is in view', () => {
    // Zoom 1.8 about the top centre: the page overhangs the area on both sides.
    const sheet = { left: 650 - 900, top: 50, width: 1800, height: 3000 };
    const rect = visibleCanvasRect(scroll, sheet, 1000, 2000);
    expect(rect).toEqual({ x: 250 / 1.8, y: 0, width: 1300 / 1.8, height: 800 / 1.5 });
  });

  test('a page without a known size maps pixels one to one', () => {
    const sheet = { left: 100, top: 0, width: 500, height: 600 };
    const rect = visibleCanvasRect(scroll, sheet, Number.NaN, 0);
    expect(rect).toEqual({ x: 0, y: 50, width: 500, height: 550 });
  });

  test('a sliver of page in view is still at least one unit', () => {
    const sheet = { left: 1299.5, top: 849.5, width: 1000, height: 1000 };
    expect(visibleCanvasRect(scroll, sheet, 1000, 1000)).toEqual({ x: 0, y: 0, width: 1, height: 1 });
  });

  test('with no overlap a one-unit rectangle sits at the nearest page edge', () => {
    const above = { left: 0, top: -5000, width: 1300, height: 2000 };
    expect(visibleCanvasRect(scroll, above, 1300, 2000)).toEqual({ x: 0, y: 1999, width: 1300, height: 1 });
    const below = { left: 0, top: 900, width: 1300, height: 2000 };
    expect(visibleCanvasRect(scroll, below, 1300, 2000)).toEqual({ x: 0, y: 0, width: 1300, height: 1 });
    const collapsed = { left: 0, top: 50, width: 0, height: 0 };
    expect(visibleCanvasRect(collapsed, below, 1300, 2000)).toEqual({ x: 0, y: 0, width: 1, height: 1 });
  });
});

describe('fitCanvasDensity', () => {
  test('the wanted density is device pixels × display scale × zoom', () => {
    const d = fitCanvasDensity({ logicalWidth: 1276, logicalHeight: 800, displayScale: 0.68, zoom: 1.5, devicePixelRatio: 2 });
    expect(d).toBeCloseTo(2 * 0.68 * 1.5, 12);
  });

  test.each([
    ['missing factors count as 1', {}, 1],
    ['zero factors count as 1', { displayScale: 0, zoom: 0, devicePixelRatio: 0 }, 1],
    ['tiny factors are raised to 0.01 each', { displayScale: 0.001, zoom: 1, devicePixelRatio: 1 }, 0.01],
    ['negative factors are raised to 0.01', { displayScale: -2, zoom: 1, devicePixelRatio: 1 }, 0.01],
  ])('%s', (_name, factors, expected) => {
    expect(fitCanvasDensity({ logicalWidth: 100, logicalHeight: 100, ...factors })).toBeCloseTo(expected, 12);
  });

  test('capped at maxDensity', () => {
    expect(fitCanvasDensity({ logicalWidth: 100, logicalHeight: 100, devicePixelRatio: 3, zoom: 1.8 })).toBe(4);
    expect(fitCanvasDensity({ logicalWidth: 100, logicalHeight: 100, devicePixelRatio: 3, maxDensity: 2 })).toBe(2);
  });

  test('capped by the pixel budget', () => {
    const d = fitCanvasDensity({ logicalWidth: 1300, logicalHeight: 1200, devicePixelRatio: 3, maxPixels: 12_000_000 });
    expect(d).toBeCloseTo(Math.sqrt(12_000_000 / (1300 * 1200)), 12);
    const { width, height } = liveCanvasBitmapSize({ width: 1300, height: 1200 }, d);
    expect(width * height).toBeLessThanOrEqual(12_000_000 + width + height);
  });

  test('capped by the longest side', () => {
    const d = fitCanvasDensity({ logicalWidth: 8000, logicalHeight: 10, devicePixelRatio: 4 });
    expect(d).toBe(2);
    expect(liveCanvasBitmapSize({ width: 8000, height: 10 }, d)).toEqual({ width: 16_000, height: 20 });
  });

  test('never below one pixel for the whole area, and sizes below one unit count as one', () => {
    expect(fitCanvasDensity({ logicalWidth: 500, logicalHeight: 200, maxPixels: 0 })).toBe(1 / 500);
    expect(fitCanvasDensity({ logicalWidth: 0, logicalHeight: -4, devicePixelRatio: 2, maxDimension: 0 })).toBe(1);
    expect(fitCanvasDensity({ logicalWidth: 0.2, logicalHeight: 0.5, devicePixelRatio: 2 })).toBe(2);
  });
});

describe('liveCanvasBitmapSize', () => {
  test.each([
    [{ width: 1276, height: 800 }, 1.36, { width: 1735, height: 1088 }],
    [{ width: 10.2, height: 0.1 }, 1, { width: 10, height: 1 }],
    [{ width: 0, height: 0 }, 4, { width: 1, height: 1 }],
    [{ width: 100, height: 100 }, Number.NaN, { width: 1, height: 1 }],
  ])('%o at density %s', (rect, density, expected) => {
    expect(liveCanvasBitmapSize(rect, density)).toEqual(expected);
  });
});
