// Pure layout math of the page and its viewport: how wide the sheet is on
// screen, how tall a page is in whole frames, which part of it is in view
// and how dense the live layer's bitmap may be. No DOM access here: callers
// pass in the measured rectangles and sizes, so all of it is testable.

/** Frame shape on a desktop outside focus mode. */
export const STANDARD_CANVAS_ASPECT = 16 / 9;
/** Pixel budget of the live layer's bitmap. */
export const LIVE_OVERLAY_MAX_PIXELS = 12_000_000;
/** Narrowest page, in page units and in pixels. */
export const MIN_PAGE_WIDTH = 260;
/** Pixels from the bottom of the scroll area at which the page grows. */
export const PAGE_GROWTH_DISTANCE = 420;
/** Page units kept free below the lowest shape or import item. */
export const CONTENT_MARGIN = 180;
export const MIN_ZOOM = 0.6;
export const MAX_ZOOM = 1.8;

// A new page is this tall; pages never get shorter.
const DEFAULT_PAGE_HEIGHT = 1600;
// Rounding noise in frame arithmetic must not add a whole empty frame.
const FRAME_ROUNDING_SLACK = 1e-7;

export interface CanvasLayoutInput {
  focusMode?: boolean;
  mobile?: boolean;
  scrollWidth?: number;
  screenWidth?: number;
  screenHeight?: number;
  windowWidth?: number;
  windowHeight?: number;
}

export interface CanvasLayout {
  /** Width-to-height ratio of one frame. */
  canvasAspect: number;
  /** Width of the sheet on screen, in pixels, before zoom. */
  targetWidth: number;
}

export interface ScreenRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface PageRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

// Measurements come from the platform; anything odd counts as "unknown" (0).
function measure(value: number | undefined): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

/**
 * Frame shape and sheet width. On a desktop the frame is a fixed 16:9
 * screenful; in focus mode or on a tablet/phone it takes the shape of the
 * physical screen so one frame fills the display exactly.
 */
export function resolveCanvasLayout(input: CanvasLayoutInput = {}): CanvasLayout {
  const windowWidth = measure(input.windowWidth);
  const windowHeight = measure(input.windowHeight);
  const scrollWidth = measure(input.scrollWidth);
  // Some platforms report no screen size; the window is the next best guess.
  const screenWidth = measure(input.screenWidth) || windowWidth;
  const screenHeight = measure(input.screenHeight) || windowHeight;
  const longSide = Math.max(screenWidth, screenHeight, 1);
  const shortSide = Math.max(1, Math.min(screenWidth, screenHeight));
  const screenRatio = longSide / shortSide;
  const landscape = windowWidth >= windowHeight;

  const focusMode = input.focusMode === true;
  const fitScreen = focusMode || input.mobile === true;
  const canvasAspect = !fitScreen ? STANDARD_CANVAS_ASPECT : landscape ? screenRatio : 1 / screenRatio;

  // Outside focus mode the sheet sits inside the scroll area with a gutter,
  // a little wider in mid-sized windows, and never gets narrower than a page.
  let targetWidth = scrollWidth;
  if (!focusMode) {
    const gutter = windowWidth <= 720 ? 22 : windowWidth <= 1050 ? 32 : 24;
    targetWidth = Math.max(MIN_PAGE_WIDTH, scrollWidth - gutter);
  }
  return { canvasAspect, targetWidth };
}

export interface NavigatorLike {
  userAgent?: string;
  platform?: string;
  maxTouchPoints?: number;
  userAgentData?: { mobile?: boolean };
}

const MOBILE_USER_AGENT = /android|iphone|ipad|ipod|mobile/i;

/**
 * Whether the board runs on a phone or tablet. iPadOS presents itself as a
 * Mac ("MacIntel"), so a touch screen on a Mac counts as a tablet.
 */
export function isMobilePlatform(nav: NavigatorLike): boolean {
  if (nav.userAgentData?.mobile === true) return true;
  if (typeof nav.userAgent === 'string' && MOBILE_USER_AGENT.test(nav.userAgent)) return true;
  return nav.platform === 'MacIntel' && typeof nav.maxTouchPoints === 'number' && nav.maxTouchPoints > 1;
}

export interface CanvasDensityInput {
  logicalWidth: number;
  logicalHeight: number;
  displayScale?: number;
  zoom?: number;
  devicePixelRatio?: number;
  maxDensity?: number;
  maxPixels?: number;
  maxDimension?: number;
}

// A scale factor that is missing, zero or broken means "no scaling".
function factor(value: number | undefined): number {
  const n = typeof value === 'number' && !Number.isNaN(value) && value !== 0 ? value : 1;
  return Math.max(0.01, n);
}

function atLeastOne(value: number): number {
  return typeof value === 'number' && value >= 1 ? value : 1;
}

/**
 * Bitmap pixels per page unit for a canvas covering the given page area:
 * sharp on high-density screens and when zoomed in, but within the memory
 * budget and the per-side limit browsers impose on canvases.
 */
export function fitCanvasDensity({
  logicalWidth,
  logicalHeight,
  displayScale = 1,
  zoom = 1,
  devicePixelRatio = 1,
  maxDensity = 4,
  maxPixels = 24_000_000,
  maxDimension = 16_000,
}: CanvasDensityInput): number {
  const w = atLeastOne(logicalWidth);
  const h = atLeastOne(logicalHeight);
  const longest = Math.max(w, h);
  const wanted = factor(devicePixelRatio) * factor(displayScale) * factor(zoom);
  const capped = Math.min(wanted, maxDensity, Math.sqrt(maxPixels / (w * h)), maxDimension / longest);
  // Even a starved budget must leave a bitmap of at least one pixel.
  const floor = 1 / longest;
  return capped >= floor ? capped : floor;
}

/**
 * Height of a page as shown: never below the default height or two frames,
 * never below what is stored, and always a whole number of frames so the
 * page ends on a screenful boundary. The frame's shape depends on the window
 * (focus mode), so this is never written back as the stored height.
 */
export function pageHeightInFrames(storedHeight: unknown, frameHeight: number): number {
  const stored = typeof storedHeight === 'number' && Number.isFinite(storedHeight) ? storedHeight : 0;
  if (!(frameHeight > 0) || !Number.isFinite(frameHeight)) {
    // Without a frame there is nothing to round to.
    return Math.max(DEFAULT_PAGE_HEIGHT, stored);
  }
  const wanted = Math.max(DEFAULT_PAGE_HEIGHT, 2 * frameHeight, stored);
  return Math.ceil(wanted / frameHeight - FRAME_ROUNDING_SLACK) * frameHeight;
}

/**
 * The stored height of a page after it grew by one frame. Growth starts from
 * the smallest page shown (the default height, two frames), so a shorter
 * stored height still shows one more frame afterwards.
 */
export function grownPageHeight(storedHeight: unknown, frameHeight: number): number {
  const stored = typeof storedHeight === 'number' && Number.isFinite(storedHeight) ? storedHeight : 0;
  if (!(frameHeight > 0) || !Number.isFinite(frameHeight)) return Math.max(DEFAULT_PAGE_HEIGHT, stored);
  return Math.max(DEFAULT_PAGE_HEIGHT, 2 * frameHeight, stored) + frameHeight;
}

export interface PageContentLike<S> {
  height?: unknown;
  strokes?: unknown;
  shapes?: readonly S[] | null;
  imports?: unknown;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

function finiteNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/**
 * Whether anything reaches into the page's last frame. After the page grew
 * by an empty frame on its own, it only grows again once the user has put
 * something into that frame.
 */
// The lowest sample of each stroke, kept per record: this check runs on every
// scroll event, and committed strokes never change, so a page of thousands of
// strokes is scanned sample by sample only once.
const strokeBottoms = new WeakMap<object, { points: unknown[]; length: number; bottom: number }>();

function strokeBottom(stroke: Record<string, unknown>): number {
  const points = stroke.points;
  if (!Array.isArray(points)) return -Infinity;
  const cached = strokeBottoms.get(stroke);
  if (cached && cached.points === points && cached.length === points.length) return cached.bottom;
  let bottom = -Infinity;
  for (const sample of points) {
    if (isRecord(sample) && finiteNumber(sample.y) && sample.y > bottom) bottom = sample.y;
  }
  strokeBottoms.set(stroke, { points, length: points.length, bottom });
  return bottom;
}

export function hasContentInTrailingFrame<S>(
  page: PageContentLike<S>,
  frameHeight: number,
  shapeBottom: (shape: S) => number | null,
): boolean {
  if (!finiteNumber(frameHeight) || frameHeight <= 0 || !finiteNumber(page.height)) return false;
  const threshold = page.height - frameHeight;

  if (Array.isArray(page.strokes)) {
    for (const stroke of page.strokes) {
      if (isRecord(stroke) && strokeBottom(stroke) >= threshold) return true;
    }
  }
  if (Array.isArray(page.shapes)) {
    for (const shape of page.shapes) {
      if (typeof shape !== 'object' || shape === null) continue;
      const bottom = shapeBottom(shape);
      if (finiteNumber(bottom) && bottom > threshold) return true;
    }
  }
  if (Array.isArray(page.imports)) {
    for (const item of page.imports) {
      if (isRecord(item) && finiteNumber(item.y) && finiteNumber(item.height) && item.y + item.height > threshold) {
        return true;
      }
    }
  }
  return false;
}

/** Zoom in hundredths within the supported range; anything unreadable is 100 %. */
export function clampZoom(value: unknown): number {
  if (typeof value !== 'number' || Number.isNaN(value)) return 1;
  const clamped = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, value));
  return Math.round(clamped * 100) / 100;
}

// Screen pixels per page unit along one axis; 1 when the page has no size yet.
function pixelsPerUnit(screenSize: number, logicalSize: number): number {
  const k = screenSize / logicalSize;
  return Number.isFinite(k) && k > 0 ? k : 1;
}

// One axis of the visible rectangle. When the page lies wholly outside the
// scroll area (a collapsed or hidden window), a one-unit strip at the nearest
// page edge stands in, so callers always get a usable area on the page.
function visibleSpan(
  viewStart: number,
  viewSize: number,
  pageStart: number,
  pageSize: number,
  logicalSize: number,
): { start: number; size: number } {
  const k = pixelsPerUnit(pageSize, logicalSize);
  const start = Math.max(viewStart, pageStart);
  const end = Math.min(viewStart + viewSize, pageStart + pageSize);
  const offset = Math.max(0, (start - pageStart) / k);
  if (end > start) return { start: offset, size: Math.max(1, (end - start) / k) };
  const lastUnit = Number.isFinite(logicalSize) ? Math.max(0, logicalSize - 1) : offset;
  return { start: Math.min(offset, lastUnit), size: 1 };
}

/**
 * The part of the page in view, in page units, from the on-screen rectangles
 * of the scroll area and of the page (the latter includes the zoom).
 */
export function visibleCanvasRect(
  scrollRect: ScreenRect,
  pageRect: ScreenRect,
  logicalWidth: number,
  logicalHeight: number,
): PageRect {
  const across = visibleSpan(scrollRect.left, scrollRect.width, pageRect.left, pageRect.width, logicalWidth);
  const down = visibleSpan(scrollRect.top, scrollRect.height, pageRect.top, pageRect.height, logicalHeight);
  return { x: across.start, y: down.start, width: across.size, height: down.size };
}

function bitmapSide(size: number): number {
  const pixels = Math.round(size);
  return Number.isFinite(pixels) && pixels >= 1 ? pixels : 1;
}

/** Pixel size of the live layer's bitmap for a page area at the given density. */
export function liveCanvasBitmapSize(
  rect: { width: number; height: number },
  density: number,
): { width: number; height: number } {
  return { width: bitmapSide(rect.width * density), height: bitmapSide(rect.height * density) };
}
