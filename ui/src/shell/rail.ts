// The tool rail and its popovers: which control calls what, and the wording
// the user sees. The rail shows the tool settings; it never holds state of
// its own that new ink depends on.
import { BRUSHES, isBrushKey } from '../ink/engine';
import type { ToolName, ToolSettings } from '../tools/tool-settings';
import type { PenBrush } from '../tools/tool-sizes';
import { placeBesideButton } from './placement';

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

const BRUSH_POPOVERS: [popover: string, button: string][] = [
  ['penBrushPopover', 'penTool'],
  ['inkColorPopover', 'inkColorBtn'],
  ['brushSizePopover', 'brushSizeBtn'],
];
const RAIL_POPOVERS: [popover: string, button: string][] = [...BRUSH_POPOVERS, ['paperPopover', 'canvasBtn']];

export interface RailElements {
  penTool: HTMLButtonElement;
  penLabel: HTMLElement;
  selectTool: HTMLButtonElement;
  inkColorBtn: HTMLButtonElement;
  brushSizeBtn: HTMLButtonElement;
  canvasBtn: HTMLButtonElement;
  penBrushPopover: HTMLElement;
  inkColorPopover: HTMLElement;
  inkSwatches: HTMLElement;
  sizeSlider: HTMLInputElement;
  sizeOutput: HTMLElement;
  sizeDownBtn: HTMLButtonElement;
  sizeUpBtn: HTMLButtonElement;
  paperPopover: HTMLElement;
  paperSwatches: HTMLElement;
  paperStyles: HTMLElement;
}

export interface RailActions {
  selectTool(name: ToolName | 'marker'): void;
  chooseBrush(brush: PenBrush): void;
  chooseColor(color: string): void;
  setToolSize(value: unknown, options?: { announce?: boolean }): void;
  setPaper(style: string): void;
  setPaperColor(key: string): void;
}

export function brushLabel(brush: string): string {
  return isBrushKey(brush) ? BRUSHES[brush].label : '板书笔';
}

export class Rail {
  constructor(
    private readonly els: RailElements,
    private readonly settings: ToolSettings,
    private readonly actions: RailActions,
  ) {}

  bind(): void {
    const { els, actions, settings } = this;
    this.buildColorSwatches();
    els.penTool.addEventListener('click', () => {
      if (settings.tool === 'pen') this.togglePopover('penBrushPopover', 'penTool');
      else actions.selectTool('pen');
    });
    els.penTool.addEventListener('keydown', (event) => {
      if (event.key !== 'ArrowRight' && event.key !== 'ArrowDown') return;
      event.preventDefault();
      if (els.penBrushPopover.hidden) this.togglePopover('penBrushPopover', 'penTool');
      els.penBrushPopover.querySelector<HTMLElement>('[data-brush-option]')?.focus();
    });
    els.selectTool.addEventListener('click', () => actions.selectTool('select'));
    for (const option of Array.from(els.penBrushPopover.querySelectorAll<HTMLElement>('[data-brush-option]'))) {
      option.addEventListener('click', () => {
        actions.chooseBrush(option.dataset.brushOption as PenBrush);
        this.hidePopovers();
      });
    }
    els.inkColorBtn.addEventListener('click', () => this.togglePopover('inkColorPopover', 'inkColorBtn'));
    els.brushSizeBtn.addEventListener('click', () => this.togglePopover('brushSizePopover', 'brushSizeBtn'));
    els.sizeSlider.addEventListener('input', () => actions.setToolSize(els.sizeSlider.value, { announce: false }));
    els.sizeDownBtn.addEventListener('click', () => actions.setToolSize(settings.size - 1));
    els.sizeUpBtn.addEventListener('click', () => actions.setToolSize(settings.size + 1));

    els.canvasBtn.addEventListener('click', () => {
      const wasHidden = els.paperPopover.hidden;
      this.hidePopovers();
      this.hidePaperPopover();
      if (wasHidden) showPopover('paperPopover', 'canvasBtn');
    });
    els.paperSwatches.addEventListener('click', (event) => {
      const swatch = (event.target as HTMLElement).closest<HTMLElement>('[data-paper-color]');
      if (!swatch) return;
      actions.setPaperColor(swatch.dataset.paperColor!);
      this.hidePaperPopover();
    });
    els.paperStyles.addEventListener('click', (event) => {
      const button = (event.target as HTMLElement).closest<HTMLElement>('[data-paper]');
      if (button) actions.setPaper(button.dataset.paper!);
    });
    this.update();
  }

  /** Marks the active tool's buttons. */
  showTool(name: ToolName): void {
    for (const button of Array.from(document.querySelectorAll<HTMLElement>('.tool-rail [data-tool]'))) {
      button.classList.toggle('active', button.dataset.tool === name);
    }
  }

  /** Brings the rail and popovers in line with brush, colour and size. */
  update(): void {
    const { els, settings } = this;
    const label = brushLabel(settings.penBrush);
    els.penLabel.textContent = settings.penBrush === 'round' ? '板书' : label;
    els.penTool.dataset.brush = settings.penBrush;
    els.penTool.setAttribute('aria-label', `${label}，点击选择笔刷，快捷键 P`);
    els.penTool.title = `${label}（点击选择笔刷）`;
    els.sizeOutput.textContent = String(settings.size);
    els.brushSizeBtn.title = `粗细 ${settings.size}`;
    els.sizeSlider.value = String(settings.size);
    els.sizeSlider.setAttribute('aria-valuetext', `粗细 ${settings.size}`);
    els.inkColorBtn.style.setProperty('--current-ink', settings.color);
    els.brushSizeBtn.style.setProperty('--size-dot', `${Math.min(24, Math.max(1, settings.size))}px`);
    for (const option of Array.from(els.penBrushPopover.querySelectorAll<HTMLElement>('[data-brush-option]'))) {
      const active = option.dataset.brushOption === settings.penBrush;
      option.classList.toggle('active', active);
      option.setAttribute('aria-checked', String(active));
    }
    for (const swatch of Array.from(els.inkSwatches.querySelectorAll<HTMLElement>('[data-color]'))) {
      swatch.classList.toggle('active', swatch.dataset.color === settings.color);
    }
  }

  togglePopover(popoverId: string, buttonId: string): void {
    const wasHidden = document.getElementById(popoverId)?.hidden ?? true;
    this.hidePopovers();
    this.hidePaperPopover();
    if (wasHidden) showPopover(popoverId, buttonId);
  }

  /** Opens the popover of a rail button, closing the others (an open one stays open); false for a button without one. */
  openPopoverOf(buttonId: string): boolean {
    const entry = RAIL_POPOVERS.find(([, button]) => button === buttonId);
    if (!entry) return false;
    if (document.getElementById(entry[0])?.hidden !== false) this.togglePopover(entry[0], buttonId);
    return true;
  }

  /** Closes the brush, colour and size popovers. */
  hidePopovers(): void {
    for (const [popover, button] of BRUSH_POPOVERS) {
      document.getElementById(popover)!.hidden = true;
      document.getElementById(button)!.setAttribute('aria-expanded', 'false');
    }
  }

  get brushPopoverOpen(): boolean {
    return !this.els.penBrushPopover.hidden;
  }

  /** A press anywhere else closes the popovers it is not inside. */
  closeOutside(target: Node): void {
    const inside = (...ids: string[]) => ids.some((id) => document.getElementById(id)?.contains(target));
    if (!inside('penBrushPopover', 'inkColorPopover', 'brushSizePopover', 'penTool', 'inkColorBtn', 'brushSizeBtn')) {
      this.hidePopovers();
    }
    if (!inside('paperPopover', 'canvasBtn')) this.hidePaperPopover();
  }

  private hidePaperPopover(): void {
    this.els.paperPopover.hidden = true;
    this.els.canvasBtn.setAttribute('aria-expanded', 'false');
  }

  private buildColorSwatches(): void {
    this.els.inkSwatches.replaceChildren(
      ...INK_COLORS.map(({ color, label }) => {
        const swatch = document.createElement('button');
        swatch.type = 'button';
        swatch.className = `swatch${color === this.settings.color ? ' active' : ''}`;
        swatch.dataset.color = color;
        swatch.title = label;
        swatch.setAttribute('aria-label', label);
        swatch.style.setProperty('--swatch', color);
        swatch.addEventListener('click', () => {
          this.els.inkColorPopover.hidden = true;
          this.els.inkColorBtn.setAttribute('aria-expanded', 'false');
          this.actions.chooseColor(color);
        });
        return swatch;
      }),
    );
  }
}

function showPopover(popoverId: string, buttonId: string): void {
  const popover = document.getElementById(popoverId)!;
  const button = document.getElementById(buttonId)!;
  popover.hidden = false;
  placeBesideButton(popover, button);
  button.setAttribute('aria-expanded', 'true');
}
