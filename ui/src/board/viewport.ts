// Pages on screen: how wide the sheet is, how page units map to pixels, how
// tall the page is and how it grows while scrolling, the visible rectangle
// that the live layer covers, zoom, focus mode and page switching.
import type { QuillexApp, Rect } from '../core/app';
import {
  LIVE_OVERLAY_MAX_PIXELS,
  MIN_PAGE_WIDTH,
  PAGE_GROWTH_DISTANCE,
  clampZoom,
  fitCanvasDensity,
  hasContentInTrailingFrame,
  isMobilePlatform,
  liveCanvasBitmapSize,
  pageHeightInFrames,
  resolveCanvasLayout,
  visibleCanvasRect,
} from './layout';
import * as paperView from './paper-view';

const IMMERSIVE = 'immersive-mode';
const VIEWPORT_SETTLE_MS = 120;
const ZOOM_SETTLE_MS = 180;
const FULLSCREEN_SETTLE_MS = 80;

export function isFocusMode(app: QuillexApp): boolean {
  return app.els.appShell.classList.contains(IMMERSIVE);
}

function setPixels(element: HTMLElement, property: 'width' | 'height', value: number): void {
  const text = `${Math.round(value * 100) / 100}px`;
  if (element.style[property] !== text) element.style[property] = text;
}

export function applyPageHeight(app: QuillexApp): void {
  const scroll = app.els.canvasScroll;
  if (!scroll.clientWidth || !scroll.clientHeight) return;
  const { canvasAspect, targetWidth } = resolveCanvasLayout({
    focusMode: isFocusMode(app),
    mobile: isMobilePlatform(navigator as Parameters<typeof isMobilePlatform>[0]),
    scrollWidth: scroll.clientWidth,
    screenWidth: screen.width,
    screenHeight: screen.height,
    windowWidth: window.innerWidth,
    windowHeight: window.innerHeight,
  });
  // The first layout of a document fixes its page width for good.
  if (!app.state.coordinateWidth) app.state.coordinateWidth = Math.max(MIN_PAGE_WIDTH, targetWidth);
  app.canvasAspect = canvasAspect;
  app.logicalWidth = app.state.coordinateWidth;
  app.frameHeight = app.logicalWidth / canvasAspect;
  app.page.height = pageHeightInFrames(app.page.height, app.frameHeight);
  app.logicalHeight = app.page.height;
  app.displayScale = targetWidth / app.logicalWidth;
  setPixels(app.els.paperShadow, 'width', targetWidth);
  setPixels(app.els.paperShadow, 'height', app.logicalHeight * app.displayScale);
}

export function resizeCanvas(app: QuillexApp): void {
  applyPageHeight(app);
  if (!app.logicalWidth || !app.logicalHeight || !app.displayScale) return;
  updateLiveCanvasViewport(app, true);
  app.els.strokeLayer.setAttribute('viewBox', `0 0 ${app.logicalWidth} ${app.logicalHeight}`);
  app.renderCommitted();
}

export function getVisibleCanvasRect(app: QuillexApp): Rect {
  const scroll = app.els.canvasScroll.getBoundingClientRect();
  const page = app.els.paper.getBoundingClientRect();
  return visibleCanvasRect(scroll, page, app.logicalWidth, app.logicalHeight);
}

/** Places the live layer over the visible rectangle; re-allocates it when its size changed. */
export function updateLiveCanvasViewport(app: QuillexApp, force = false): void {
  if (!app.logicalWidth || !app.logicalHeight || !app.displayScale) return;
  const rect = getVisibleCanvasRect(app);
  const current = app.liveCanvasViewport;
  const reallocate =
    force || Math.abs(rect.width - current.width) > 0.5 || Math.abs(rect.height - current.height) > 0.5;
  app.liveCanvasViewport = rect;
  const canvas = app.els.liveCanvas;
  const scale = app.displayScale;
  canvas.style.left = `${rect.x * scale}px`;
  canvas.style.top = `${rect.y * scale}px`;
  canvas.style.width = `${rect.width * scale}px`;
  canvas.style.height = `${rect.height * scale}px`;
  if (!reallocate) return;
  const density = fitCanvasDensity({
    logicalWidth: rect.width,
    logicalHeight: rect.height,
    displayScale: scale,
    zoom: app.zoom,
    devicePixelRatio: window.devicePixelRatio || 1,
    maxPixels: LIVE_OVERLAY_MAX_PIXELS,
  });
  const size = liveCanvasBitmapSize(rect, density);
  canvas.width = size.width;
  canvas.height = size.height;
  app.liveDensity = density;
  const context = app.liveContext;
  context.setTransform(density, 0, 0, density, 0, 0);
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'high';
}

export function clearLiveOverlay(app: QuillexApp): void {
  const { x, y, width, height } = app.liveCanvasViewport;
  const context = app.liveContext;
  context.save();
  context.translate(-x, -y);
  context.clearRect(x, y, width, height);
  context.restore();
}

/** Re-fits the live layer and grows the page by one frame near its end. */
export function handleCanvasScroll(app: QuillexApp): void {
  updateLiveCanvasViewport(app);
  const scroll = app.els.canvasScroll;
  if (!scroll.clientHeight || !app.frameHeight) return;
  const page = app.page;
  if (page.autoBlankPageAdded) {
    // No second empty frame until something was written in the last one.
    if (!hasContentInTrailingFrame(page, app.frameHeight, () => null)) return;
    page.autoBlankPageAdded = false;
  }
  if (scroll.scrollHeight - scroll.scrollTop - scroll.clientHeight > PAGE_GROWTH_DISTANCE) return;
  page.height = (Number(page.height) || 0) + app.frameHeight;
  page.autoBlankPageAdded = true;
  applyPageHeight(app);
  resizeCanvas(app);
  app.scheduleSave();
}

function scrollToAnchor(app: QuillexApp, anchor: number): void {
  app.els.canvasScroll.scrollTop = app.els.paperShadow.offsetTop + anchor * app.displayScale;
}

export function handleViewportChange(app: QuillexApp): void {
  if (!app.timers.viewport && app.logicalWidth) app.anchors.viewport = getVisibleCanvasRect(app).y;
  clearTimeout(app.timers.viewport);
  app.timers.viewport = window.setTimeout(() => {
    app.timers.viewport = 0;
    resizeCanvas(app);
    if (app.anchors.viewport !== null) scrollToAnchor(app, app.anchors.viewport);
    app.anchors.viewport = null;
  }, VIEWPORT_SETTLE_MS);
}

function showZoom(app: QuillexApp): void {
  app.els.paperShadow.style.transform = app.zoom === 1 ? '' : `scale(${app.zoom})`;
  app.els.zoomLabel.textContent = `${Math.round(app.zoom * 100)}%`;
}

export function setZoom(app: QuillexApp, value: unknown): void {
  app.zoom = clampZoom(value);
  showZoom(app);
  // The live layer's density follows the zoom once the user stops zooming.
  clearTimeout(app.timers.zoom);
  app.timers.zoom = window.setTimeout(() => {
    app.timers.zoom = 0;
    resizeCanvas(app);
  }, ZOOM_SETTLE_MS);
}

export function toggleFocus(app: QuillexApp): void {
  app.anchors.focus = app.logicalWidth ? getVisibleCanvasRect(app).y : 0;
  const fallback = () => {
    app.els.appShell.classList.toggle(IMMERSIVE);
    fullscreenChanged(app, true);
  };
  if (isFocusMode(app) && !document.fullscreenElement) {
    app.els.appShell.classList.remove(IMMERSIVE);
    fullscreenChanged(app, true);
  } else if (document.fullscreenElement) {
    document.exitFullscreen().catch(fallback);
  } else if (document.documentElement.requestFullscreen) {
    document.documentElement.requestFullscreen({ navigationUI: 'hide' }).catch(fallback);
  } else {
    fallback();
  }
}

export function fullscreenChanged(app: QuillexApp, classAlreadySet = false): void {
  if (!classAlreadySet) app.els.appShell.classList.toggle(IMMERSIVE, !!document.fullscreenElement);
  const focus = isFocusMode(app);
  app.els.focusLabel.textContent = focus ? '退出全屏' : '全屏';
  app.els.focusBtn.setAttribute('aria-label', focus ? '退出全屏' : '进入全屏书写');
  app.zoom = 1;
  showZoom(app);
  clearTimeout(app.timers.fullscreen);
  app.timers.fullscreen = window.setTimeout(() => {
    app.timers.fullscreen = 0;
    resizeCanvas(app);
    scrollToAnchor(app, app.anchors.focus ?? 0);
    app.anchors.focus = null;
  }, FULLSCREEN_SETTLE_MS);
}

export function switchPage(app: QuillexApp, index: number): void {
  if (index === app.state.activePage || index < 0 || index >= app.state.pages.length) return;
  app.state.activePage = index;
  paperView.applyPage(app, false);
  app.els.canvasScroll.scrollTop = 0;
  applyPageHeight(app);
  resizeCanvas(app);
  app.scheduleSave();
}
