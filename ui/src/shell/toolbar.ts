// The tool rail and its popovers, the top bar and the zoom control: which
// control calls what, and the wording the user sees.
import { BRUSHES, isBrushKey } from '../ink/engine';
import type { PenBrush, QuillexApp, ToolName } from '../core/app';
import { clampToolSize } from './preferences';
import { buildPaperControls } from '../board/paper-view';
import { placeBesideButton } from './placement';
import { cancelEraserHold, clearCurrentPage, hideEraserMenu, startEraserHold, takeSwallowedClick } from '../ink/eraser';

export const INK_COLORS: readonly { color: string; label: string }[] = [
  { color: '#1d1d1f', label: '墨黑' },
  { color: '#ffffff', label: '纯白' },
  { color: '#e04444', label: '朱红' },
  { color: '#ef7d32', label: '橙色' },
  { color: '#ffff00', label: '正黄' },
  { color: '#00ff00', label: '纯绿' },
  { color: '#14a7b8', label: '青色' },
  { color: '#355dff', label: '群青' },
  { color: '#7c4dff', label: '紫罗兰' },
  { color: '#8a5b3d', label: '棕色' },
];

const TOOL_CURSORS: Record<ToolName, string> = {
  pen: 'url("/brush-dot.png") 8 8, crosshair',
  eraser: 'cell',
  select: 'default',
  shape: 'crosshair',
};

const BRUSH_POPOVERS: [popover: string, button: string][] = [
  ['penBrushPopover', 'penTool'],
  ['inkColorPopover', 'inkColorBtn'],
  ['brushSizePopover', 'brushSizeBtn'],
];

function brushLabel(brush: string): string {
  return isBrushKey(brush) ? BRUSHES[brush].label : '板书笔';
}

export function selectTool(app: QuillexApp, name: ToolName | 'marker'): void {
  if (name === 'marker') {
    app.penBrush = 'marker';
    app.els.penTool.dataset.brush = 'marker';
    name = 'pen';
  }
  app.tool = name;
  for (const button of Array.from(document.querySelectorAll<HTMLElement>('.tool-rail [data-tool]'))) {
    button.classList.toggle('active', button.dataset.tool === name);
  }
  if (name === 'select') {
    // Nothing half-written is kept: the stroke in progress is dropped.
    app.currentStroke = null;
    app.inkGesture = null;
    app.renderLiveVectorStroke();
    app.els.liveCanvas.style.cursor = TOOL_CURSORS.select;
    app.updateUI();
    app.showToast('点击导入内容后拖动；拖右下角可缩放');
    return;
  }
  app.clearLiveOverlay();
  app.size = app.sizeFor(name);
  app.updateBrushControls();
  app.els.liveCanvas.style.cursor = TOOL_CURSORS[name];
  const label = name === 'pen' ? brushLabel(app.penBrush) : name === 'eraser' ? '橡皮' : '图形';
  app.showToast(`已切换为${label}`);
}

export function setToolSize(app: QuillexApp, value: unknown, { announce = true } = {}): void {
  const size = clampToolSize(value);
  const key = app.sizeKey();
  app.size = size;
  app.toolSizes[key] = size;
  app.savePreferences();
  app.updateBrushControls();
  if (announce) app.showToast(`${key === 'eraser' ? '橡皮' : key === 'marker' ? '荧光笔' : '画笔'}粗细 ${size}`);
}

export function updateBrushControls(app: QuillexApp): void {
  const { els } = app;
  const label = brushLabel(app.penBrush);
  els.penLabel.textContent = app.penBrush === 'round' ? '板书' : label;
  els.penTool.dataset.brush = app.penBrush;
  els.penTool.setAttribute('aria-label', `${label}，点击选择笔刷，快捷键 P`);
  els.penTool.title = `${label}（点击选择笔刷）`;
  els.sizeOutput.textContent = String(app.size);
  els.brushSizeBtn.title = `粗细 ${app.size}`;
  els.sizeSlider.value = String(app.size);
  els.sizeSlider.setAttribute('aria-valuetext', `粗细 ${app.size}`);
  els.inkColorBtn.style.setProperty('--current-ink', app.color);
  els.brushSizeBtn.style.setProperty('--size-dot', `${Math.min(24, Math.max(1, app.size))}px`);
  for (const option of Array.from(els.penBrushPopover.querySelectorAll<HTMLElement>('[data-brush-option]'))) {
    const active = option.dataset.brushOption === app.penBrush;
    option.classList.toggle('active', active);
    option.setAttribute('aria-checked', String(active));
  }
}

function showPopover(popoverId: string, buttonId: string): void {
  const popover = document.getElementById(popoverId)!;
  const button = document.getElementById(buttonId)!;
  popover.hidden = false;
  placeBesideButton(popover, button);
  button.setAttribute('aria-expanded', 'true');
}

export function toggleBrushPopover(app: QuillexApp, popoverId: string, buttonId: string): void {
  const wasHidden = document.getElementById(popoverId)?.hidden ?? true;
  hideBrushPopovers(app);
  hidePaperPopover(app);
  if (wasHidden) showPopover(popoverId, buttonId);
}

export function hideBrushPopovers(_app: QuillexApp): void {
  for (const [popover, button] of BRUSH_POPOVERS) {
    document.getElementById(popover)!.hidden = true;
    document.getElementById(button)!.setAttribute('aria-expanded', 'false');
  }
}

function hidePaperPopover(app: QuillexApp): void {
  app.els.paperPopover.hidden = true;
  app.els.canvasBtn.setAttribute('aria-expanded', 'false');
}

function chooseBrush(app: QuillexApp, brush: PenBrush): void {
  app.penBrush = brush;
  app.els.penTool.dataset.brush = brush;
  app.selectTool('pen');
  app.savePreferences();
  hideBrushPopovers(app);
}

function chooseColor(app: QuillexApp, color: string): void {
  app.color = color;
  for (const swatch of Array.from(app.els.inkSwatches.querySelectorAll<HTMLElement>('[data-color]'))) {
    swatch.classList.toggle('active', swatch.dataset.color === color);
  }
  app.els.inkColorPopover.hidden = true;
  app.els.inkColorBtn.setAttribute('aria-expanded', 'false');
  if (app.tool !== 'pen') app.selectTool('pen');
  app.updateBrushControls();
}

function buildColorSwatches(app: QuillexApp): void {
  app.els.inkSwatches.replaceChildren(
    ...INK_COLORS.map(({ color, label }) => {
      const swatch = document.createElement('button');
      swatch.type = 'button';
      swatch.className = `swatch${color === app.color ? ' active' : ''}`;
      swatch.dataset.color = color;
      swatch.title = label;
      swatch.setAttribute('aria-label', label);
      swatch.style.setProperty('--swatch', color);
      swatch.addEventListener('click', () => chooseColor(app, color));
      return swatch;
    }),
  );
}

/** Binds every control of the shell; called once at start-up. */
export function bindUI(app: QuillexApp): void {
  const { els } = app;
  buildColorSwatches(app);
  buildPaperControls(app);

  els.penTool.addEventListener('click', () => {
    if (app.tool === 'pen') app.toggleBrushPopover('penBrushPopover', 'penTool');
    else app.selectTool('pen');
  });
  els.penTool.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowRight' && event.key !== 'ArrowDown') return;
    event.preventDefault();
    if (els.penBrushPopover.hidden) app.toggleBrushPopover('penBrushPopover', 'penTool');
    els.penBrushPopover.querySelector<HTMLElement>('[data-brush-option]')?.focus();
  });
  els.eraserTool.addEventListener('pointerdown', (event) => startEraserHold(app, event));
  for (const type of ['pointerup', 'pointercancel', 'pointerleave']) els.eraserTool.addEventListener(type, cancelEraserHold);
  els.eraserTool.addEventListener('click', () => {
    if (!takeSwallowedClick()) app.selectTool('eraser');
  });
  els.clearPageBtn.addEventListener('click', () => clearCurrentPage(app));
  els.selectTool.addEventListener('click', () => app.selectTool('select'));
  for (const option of Array.from(els.penBrushPopover.querySelectorAll<HTMLElement>('[data-brush-option]'))) {
    option.addEventListener('click', () => chooseBrush(app, option.dataset.brushOption as PenBrush));
  }
  els.inkColorBtn.addEventListener('click', () => app.toggleBrushPopover('inkColorPopover', 'inkColorBtn'));
  els.brushSizeBtn.addEventListener('click', () => app.toggleBrushPopover('brushSizePopover', 'brushSizeBtn'));
  els.sizeSlider.addEventListener('input', () => app.setToolSize(els.sizeSlider.value, { announce: false }));
  els.sizeDownBtn.addEventListener('click', () => app.setToolSize(app.size - 1));
  els.sizeUpBtn.addEventListener('click', () => app.setToolSize(app.size + 1));

  els.canvasBtn.addEventListener('click', () => {
    const wasHidden = els.paperPopover.hidden;
    hideBrushPopovers(app);
    hidePaperPopover(app);
    if (wasHidden) showPopover('paperPopover', 'canvasBtn');
  });
  els.paperSwatches.addEventListener('click', (event) => {
    const swatch = (event.target as HTMLElement).closest<HTMLElement>('[data-paper-color]');
    if (!swatch) return;
    app.setPaperColor(swatch.dataset.paperColor!);
    hidePaperPopover(app);
  });
  els.paperStyles.addEventListener('click', (event) => {
    const button = (event.target as HTMLElement).closest<HTMLElement>('[data-paper]');
    if (button) app.setPaper(button.dataset.paper!);
  });

  // A press anywhere else closes the popovers.
  document.addEventListener('pointerdown', (event) => {
    const target = event.target as Node;
    const inside = (...ids: string[]) => ids.some((id) => document.getElementById(id)?.contains(target));
    if (!inside('penBrushPopover', 'inkColorPopover', 'brushSizePopover', 'penTool', 'inkColorBtn', 'brushSizeBtn')) {
      hideBrushPopovers(app);
    }
    if (!inside('paperPopover', 'canvasBtn')) hidePaperPopover(app);
    if (!inside('eraserMenu', 'eraserTool')) hideEraserMenu(app);
  }, true);

  els.boardName.addEventListener('input', () => {
    app.state.name = els.boardName.value || '未命名手稿';
    app.scheduleSave();
  });
  els.focusBtn.addEventListener('click', () => app.toggleFocus());
  els.exitFocusBtn.addEventListener('click', () => app.toggleFocus());
  document.addEventListener('fullscreenchange', () => app.fullscreenChanged());

  els.zoomInBtn.addEventListener('click', () => app.setZoom(app.zoom + 0.1));
  els.zoomOutBtn.addEventListener('click', () => app.setZoom(app.zoom - 0.1));
  els.zoomResetBtn.addEventListener('click', () => app.setZoom(1));
  els.boardArea.addEventListener('wheel', (event) => {
    if (event.ctrlKey || event.metaKey) {
      event.preventDefault();
      app.setZoom(app.zoom + (event.deltaY < 0 ? 0.08 : -0.08));
    } else if (event.deltaY > 0) {
      // The page grows even when the scroll area cannot scroll any further.
      requestAnimationFrame(() => app.handleCanvasScroll());
    }
  }, { passive: false });
  els.canvasScroll.addEventListener('scroll', () => app.handleCanvasScroll(), { passive: true });
  window.addEventListener('resize', () => app.handleViewportChange());
  screen.orientation?.addEventListener?.('change', () => app.handleViewportChange());
  document.addEventListener('keydown', (event) => app.keyDown(event));

  app.els.liveCanvas.style.cursor = TOOL_CURSORS.pen;
  app.els.penTool.dataset.brush = app.penBrush;
  app.updateBrushControls();
}
