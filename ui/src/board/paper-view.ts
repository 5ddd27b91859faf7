// The paper of the active page on screen: the page element's pattern class
// and colour variables, the popover's swatches and style buttons, and the
// colour shown on the rail's canvas button.
import type { QuillexApp } from '../core/app';
import { OFFERED_PAPER_COLORS, PAPER_COLORS, PAPER_STYLES, getPaperColorEntry, normalizePaperColor } from '../model/paper';

const PAPER_CLASS = /(^|\s)paper-\S+/g;

/** Fills the paper popover with its swatches and style buttons (once). */
export function buildPaperControls(app: QuillexApp): void {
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
  app.els.paperSwatches.replaceChildren(...swatches);
  const styles = PAPER_STYLES.map(({ key, label }) => {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'paper-style';
    button.dataset.paper = key;
    button.textContent = label;
    return button;
  });
  app.els.paperStyles.replaceChildren(...styles);
}

export function setPaper(app: QuillexApp, style: string, save = true): void {
  app.page.paper = style;
  const paper = app.els.paper;
  paper.className = `${paper.className.replace(PAPER_CLASS, '').trim()} paper-${style}`.trim();
  for (const button of Array.from(app.els.paperStyles.querySelectorAll<HTMLElement>('[data-paper]'))) {
    button.classList.toggle('active', button.dataset.paper === style);
  }
  applyPaperColor(app);
  if (save) app.scheduleSave();
}

export function setPaperColor(app: QuillexApp, key: string, save = true): void {
  app.page.background = Object.prototype.hasOwnProperty.call(PAPER_COLORS, key) ? normalizePaperColor(key) : 'white';
  applyPaperColor(app);
  if (save) app.scheduleSave();
}

export function applyPaperColor(app: QuillexApp): void {
  const key = normalizePaperColor(app.page.background);
  app.page.background = key;
  const entry = getPaperColorEntry(key, 'white');
  app.els.paper.style.setProperty('--paper-bg', entry.background);
  app.els.paper.style.setProperty('--paper-pattern', entry.pattern);
  for (const swatch of Array.from(app.els.paperSwatches.querySelectorAll<HTMLElement>('[data-paper-color]'))) {
    swatch.classList.toggle('active', swatch.dataset.paperColor === key);
  }
  app.els.canvasBtn.style.setProperty('--current-paper', entry.background);
}

/** Shows the active page's paper without saving (every load of a page). */
export function applyPage(app: QuillexApp, save: boolean): void {
  setPaper(app, typeof app.page.paper === 'string' ? app.page.paper : 'dots', save);
}
