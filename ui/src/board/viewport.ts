// Pages on screen: how wide the sheet is, how page units map to pixels, how
// tall the page is and how it grows while scrolling, the visible rectangle
// that the live layer covers, zoom, focus mode and page switching. Page
// width and height are board fields: they change only through model edits,
// and only the first layout (width) and growth (height) make such edits;
// re-laying out the page never changes what is stored.
import type { BoardModel } from '../model/board-model';
import { getShapeBounds } from './shapes';
import type { ShapeRecord } from '../model/records';
import { MAX_PAGE_HEIGHT } from '../model/normalize';
import {
  LIVE_OVERLAY_MAX_PIXELS,
  MIN_PAGE_WIDTH,
  PAGE_GROWTH_DISTANCE,
  clampZoom,
  fitCanvasDensity,
  grownPageHeight,
  hasContentInTrailingFrame,
  isMobilePlatform,
  liveCanvasBitmapSize,
  pageHeightInFrames,
  resolveCanvasLayout,
  visibleCanvasRect,
  type PageRect,
} from './layout';

const IMMERSIVE = 'immersive-mode';
const VIEWPORT_SETTLE_MS = 120;
const ZOOM_SETTLE_MS = 180;
const FULLSCREEN_SETTLE_MS = 80;

export interface ViewportElements {
  appShell: HTMLElement;
  canvasScroll: HTMLElement;
  paperShadow: HTMLElement;
  paper: HTMLElement;
  strokeLayer: SVGSVGElement;
  liveLayer: SVGSVGElement;
  liveCanvas: HTMLCanvasElement;
  zoomLabel: HTMLElement;
  focusLabel: HTMLElement;
  focusBtn: HTMLElement;
}

function setPixels(element: HTMLElement, property: 'width' | 'height', value: number): void {
  const text = `${Math.round(value * 100) / 100}px`;
  if (element.style[property] !== text) element.style[property] = text;
}

/** How far down a shape's outline reaches, rotated (the trailing-frame check). */
const shapeBottom = (shape: ShapeRecord): number => {
  const bounds = getShapeBounds(shape);
  return bounds.y + bounds.height;
};

export class Viewport {
  canvasAspect = 16 / 9;
  logicalWidth = 0;
  logicalHeight = 0;
  frameHeight = 0;
  displayScale = 0;
  zoom = 1;
  liveCanvasViewport: PageRect = { x: 0, y: 0, width: 1, height: 1 };
  liveDensity = 1;
  private readonly timers = { viewport: 0, zoom: 0, fullscreen: 0 };
  private readonly anchors: { viewport: number | null; focus: number | null } = { viewport: null, focus: null };
  // The sheet's parent, sized to the zoomed sheet so the scroll area can
  // reach all of it; its box is where the zoomed page lies on screen.
  private readonly frame: HTMLElement;
  private sheetWidth = 0;
  private sheetHeight = 0;

  constructor(
    private readonly els: ViewportElements,
    private readonly liveContext: CanvasRenderingContext2D,
    private readonly model: BoardModel,
    /** Redraws the committed layers after the layout changed. */
    private readonly redraw: () => void,
  ) {
    const frame = els.paperShadow.parentElement;
    if (!frame || frame === els.canvasScroll) throw new Error('The sheet needs a frame inside the scroll area');
    this.frame = frame;
  }

  get focusMode(): boolean {
    return this.els.appShell.classList.contains(IMMERSIVE);
  }

  applyPageHeight(): void {
    const scroll = this.els.canvasScroll;
    if (!scroll.clientWidth || !scroll.clientHeight) return;
    const { canvasAspect, targetWidth } = resolveCanvasLayout({
      focusMode: this.focusMode,
      mobile: isMobilePlatform(navigator as Parameters<typeof isMobilePlatform>[0]),
      scrollWidth: scroll.clientWidth,
      screenWidth: screen.width,
      screenHeight: screen.height,
      windowWidth: window.innerWidth,
      windowHeight: window.innerHeight,
    });
    const board = this.model.state;
    const width = board.coordinateWidth ?? Math.max(MIN_PAGE_WIDTH, targetWidth);
    this.canvasAspect = canvasAspect;
    this.logicalWidth = width;
    this.frameHeight = width / canvasAspect;
    // The first layout of a document fixes its page width for good.
    if (!board.coordinateWidth) this.model.edit((edit) => edit.setCoordinateWidth(width), { undoable: false });
    // The page is shown in whole frames of this window's shape. Frames change
    // shape with focus mode, so the rounding is shown, never stored: storing
    // it would lengthen the page at every switch.
    this.logicalHeight = pageHeightInFrames(this.model.page.height, this.frameHeight);
    this.displayScale = targetWidth / this.logicalWidth;
    this.sheetWidth = targetWidth;
    this.sheetHeight = this.logicalHeight * this.displayScale;
    setPixels(this.els.paperShadow, 'width', this.sheetWidth);
    setPixels(this.els.paperShadow, 'height', this.sheetHeight);
    this.sizeFrame();
  }

  private sizeFrame(): void {
    if (!this.sheetWidth) return;
    setPixels(this.frame, 'width', this.sheetWidth * this.zoom);
    setPixels(this.frame, 'height', this.sheetHeight * this.zoom);
  }

  resizeCanvas(): void {
    this.applyPageHeight();
    if (!this.logicalWidth || !this.logicalHeight || !this.displayScale) return;
    this.updateLiveCanvasViewport(true);
    const viewBox = `0 0 ${this.logicalWidth} ${this.logicalHeight}`;
    this.els.strokeLayer.setAttribute('viewBox', viewBox);
    this.els.liveLayer.setAttribute('viewBox', viewBox);
    this.redraw();
  }

  getVisibleCanvasRect(): PageRect {
    const scroll = this.els.canvasScroll.getBoundingClientRect();
    const page = this.els.paper.getBoundingClientRect();
    return visibleCanvasRect(scroll, page, this.logicalWidth, this.logicalHeight);
  }

  /**
   * Places the live layer over the visible rectangle; re-allocates it when its
   * size changed. While a zoom goes on (`keepBitmap`) the bitmap stays and is
   * stretched over the new rectangle: a new bitmap per wheel step cost a long
   * task each; the zoom's settling allocates the one that fits.
   */
  updateLiveCanvasViewport(force = false, keepBitmap = false): void {
    if (!this.logicalWidth || !this.logicalHeight || !this.displayScale) return;
    const rect = this.getVisibleCanvasRect();
    const current = this.liveCanvasViewport;
    const resized = Math.abs(rect.width - current.width) > 0.5 || Math.abs(rect.height - current.height) > 0.5;
    this.liveCanvasViewport = rect;
    const canvas = this.els.liveCanvas;
    const scale = this.displayScale;
    canvas.style.left = `${rect.x * scale}px`;
    canvas.style.top = `${rect.y * scale}px`;
    canvas.style.width = `${rect.width * scale}px`;
    canvas.style.height = `${rect.height * scale}px`;
    if (!force && keepBitmap && resized) {
      this.liveContext.setTransform(canvas.width / rect.width, 0, 0, canvas.height / rect.height, 0, 0);
      return;
    }
    if (!force && !resized) return;
    const density = fitCanvasDensity({
      logicalWidth: rect.width,
      logicalHeight: rect.height,
      displayScale: scale,
      zoom: this.zoom,
      devicePixelRatio: window.devicePixelRatio || 1,
      maxPixels: LIVE_OVERLAY_MAX_PIXELS,
    });
    const size = liveCanvasBitmapSize(rect, density);
    canvas.width = size.width;
    canvas.height = size.height;
    this.liveDensity = density;
    const context = this.liveContext;
    context.setTransform(density, 0, 0, density, 0, 0);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'high';
  }

  clearLiveOverlay(): void {
    const { x, y, width, height } = this.liveCanvasViewport;
    const context = this.liveContext;
    context.save();
    context.translate(-x, -y);
    context.clearRect(x, y, width, height);
    context.restore();
  }

  /** Re-fits the live layer and grows the page by one frame near its end. */
  handleCanvasScroll(): void {
    this.updateLiveCanvasViewport();
    const scroll = this.els.canvasScroll;
    if (!scroll.clientHeight || !this.frameHeight) return;
    if (scroll.scrollHeight - scroll.scrollTop - scroll.clientHeight > PAGE_GROWTH_DISTANCE) return;
    const page = this.model.page;
    const frameHeight = this.frameHeight;
    // The endless page ends where a stored board would be clamped on its next load.
    if (page.height >= MAX_PAGE_HEIGHT) return;
    // No second empty frame until something was written in the last one (of the page as shown).
    if (page.autoBlankPageAdded && !hasContentInTrailingFrame({ ...page, height: this.logicalHeight }, frameHeight, shapeBottom)) return;
    this.model.edit((edit) => {
      edit.setHeight(Math.min(MAX_PAGE_HEIGHT, grownPageHeight(page.height, frameHeight)));
      edit.setAutoBlankPageAdded(true);
    }, { undoable: false });
    this.resizeCanvas();
  }

  private scrollToAnchor(anchor: number): void {
    this.els.canvasScroll.scrollTop = this.frame.offsetTop + anchor * this.displayScale * this.zoom;
  }

  handleViewportChange(): void {
    if (!this.timers.viewport && this.logicalWidth) this.anchors.viewport = this.getVisibleCanvasRect().y;
    clearTimeout(this.timers.viewport);
    this.timers.viewport = window.setTimeout(() => {
      this.timers.viewport = 0;
      this.resizeCanvas();
      if (this.anchors.viewport !== null) this.scrollToAnchor(this.anchors.viewport);
      this.anchors.viewport = null;
    }, VIEWPORT_SETTLE_MS);
  }

  private showZoom(eased: boolean): void {
    const sheet = this.els.paperShadow;
    sheet.style.transition = eased ? '' : 'none';
    sheet.style.transform = this.zoom === 1 ? '' : `scale(${this.zoom})`;
    this.sizeFrame();
    this.els.zoomLabel.textContent = `${Math.round(this.zoom * 100)}%`;
  }

  private applyZoom(value: unknown, eased: boolean): void {
    this.zoom = clampZoom(value);
    this.showZoom(eased);
    // The live layer's density follows the zoom once the user stops zooming.
    clearTimeout(this.timers.zoom);
    this.timers.zoom = window.setTimeout(() => {
      this.timers.zoom = 0;
      this.resizeCanvas();
    }, ZOOM_SETTLE_MS);
  }

  /** Zooms about the sheet's top centre, easing into the new size. */
  setZoom(value: unknown): void {
    this.applyZoom(value, true);
  }

  /** Zooms keeping the page point under the pointer where it is. */
  zoomAt(value: unknown, clientX: number, clientY: number): void {
    const scale = this.displayScale * this.zoom;
    if (!scale) {
      this.setZoom(value);
      return;
    }
    // The frame's box is the zoomed page's box whatever an easing is showing.
    const before = this.frame.getBoundingClientRect();
    const pageX = (clientX - before.left) / scale;
    const pageY = (clientY - before.top) / scale;
    // No easing here: the page would slide under the pointer while it eased.
    this.applyZoom(value, false);
    const after = this.frame.getBoundingClientRect();
    const zoomed = this.displayScale * this.zoom;
    const scroll = this.els.canvasScroll;
    scroll.scrollLeft += after.left + pageX * zoomed - clientX;
    scroll.scrollTop += after.top + pageY * zoomed - clientY;
    // Writing may follow at once, before the zoom settles or a scroll event comes.
    this.updateLiveCanvasViewport(false, true);
  }

  toggleFocus(): void {
    this.anchors.focus = this.logicalWidth ? this.getVisibleCanvasRect().y : 0;
    const shell = this.els.appShell;
    const fallback = () => {
      shell.classList.toggle(IMMERSIVE);
      this.fullscreenChanged(true);
    };
    if (this.focusMode && !document.fullscreenElement) {
      shell.classList.remove(IMMERSIVE);
      this.fullscreenChanged(true);
    } else if (document.fullscreenElement) {
      document.exitFullscreen().catch(fallback);
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen({ navigationUI: 'hide' }).catch(fallback);
    } else {
      fallback();
    }
  }

  fullscreenChanged(classAlreadySet = false): void {
    if (!classAlreadySet) this.els.appShell.classList.toggle(IMMERSIVE, !!document.fullscreenElement);
    const focus = this.focusMode;
    this.els.focusLabel.textContent = focus ? '退出全屏' : '全屏';
    this.els.focusBtn.setAttribute('aria-label', focus ? '退出全屏' : '进入全屏书写');
    this.zoom = 1;
    this.showZoom(true);
    clearTimeout(this.timers.fullscreen);
    this.timers.fullscreen = window.setTimeout(() => {
      this.timers.fullscreen = 0;
      this.resizeCanvas();
      this.scrollToAnchor(this.anchors.focus ?? 0);
      this.anchors.focus = null;
    }, FULLSCREEN_SETTLE_MS);
  }

  /** Shows the active page from its top (another page, another board). */
  showFromTop(): void {
    this.els.canvasScroll.scrollTop = 0;
    this.resizeCanvas();
  }
}
