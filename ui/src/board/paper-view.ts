// The paper of the active page on screen: the page element's pattern class
// and colour variables, the popover's swatches and style buttons, and the
// colour shown on the rail's canvas button. It shows what the page record
// says; choosing a paper is a model edit (no undo step).
import type { BoardModel } from '../model/board-model';
import type { BoardChange } from '../model/board-change';
import { OFFERED_PAPER_COLORS, PAPER_COLORS, PAPER_STYLES, getShownPaper, normalizePaperColor } from '../model/paper';

const PAPER_CLASS = /(^|\s)paper-\S+/g;

export interface PaperElements {
  paper: HTMLElement;
  paperSwatches: HTMLElement;
  paperStyles: HTMLElement;
  canvasBtn: HTMLElement;
}

export class PaperView {
  constructor(
    private readonly els: PaperElements,
    private readonly model: BoardModel,
  ) {}

  /** Fills the paper popover with its swatches and style buttons (once). */
  buildControls(): void {
    const swatches = OFFERED_PAPER_COLORS.map((key) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'swatch';
      button.dataset.paperColor = key;
      button.title = PAPER_COLORS[key].label ?? key;
      button.setAttribute('aria-label', button.title);
      button.style.setProperty('--swatch', PAPER_COLORS[key].background);
      return button;
    });
    this.els.paperSwatches.replaceChildren(...swatches);
    const styles = PAPER_STYLES.map(({ key, label }) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'paper-style';
      button.dataset.paper = key;
      button.textContent = label;
      return button;
    });
    this.els.paperStyles.replaceChildren(...styles);
  }

  setPaper(style: string): void {
    this.model.edit((edit) => edit.setPaper(style), { undoable: false });
  }

  setPaperColor(key: string): void {
    const known = Object.prototype.hasOwnProperty.call(PAPER_COLORS, key);
    this.model.edit((edit) => edit.setBackground(known ? normalizePaperColor(key) : 'white'), { undoable: false });
  }

  follow(change: BoardChange): void {
    if (change.type === 'replaced' || change.boardFields.has('activePage') ||
        change.pageFields.has('paper') || change.pageFields.has('background')) {
      this.show();
    }
  }

  /** Shows the active page's paper style and colour. */
  show(): void {
    const { style, colorKey: key, color: entry } = getShownPaper(this.model.page);
    const paper = this.els.paper;
    paper.className = `${paper.className.replace(PAPER_CLASS, '').trim()} paper-${style}`.trim();
    for (const button of Array.from(this.els.paperStyles.querySelectorAll<HTMLElement>('[data-paper]'))) {
      button.classList.toggle('active', button.dataset.paper === style);
    }
    paper.style.setProperty('--paper-bg', entry.background);
    paper.style.setProperty('--paper-pattern', entry.pattern);
    for (const swatch of Array.from(this.els.paperSwatches.querySelectorAll<HTMLElement>('[data-paper-color]'))) {
      swatch.classList.toggle('active', swatch.dataset.paperColor === key);
    }
    this.els.canvasBtn.style.setProperty('--current-paper', entry.background);
  }
}
