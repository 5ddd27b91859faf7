// The eraser button's long press: after 520 ms it selects the eraser and
// opens a menu whose one item clears the page; the click that follows the
// long press is swallowed.
import { placeBesideButton } from './placement';

const HOLD_MS = 520;

export interface EraserMenuActions {
  selectEraser(): void;
  clearPage(): void;
}

export class EraserMenu {
  private holdTimer = 0;
  private swallowNextClick = false;

  constructor(
    private readonly button: HTMLElement,
    private readonly menu: HTMLElement,
    private readonly clearButton: HTMLElement,
    private readonly actions: EraserMenuActions,
  ) {}

  bind(): void {
    this.button.addEventListener('pointerdown', (event) => this.startHold(event));
    for (const type of ['pointerup', 'pointercancel', 'pointerleave']) {
      this.button.addEventListener(type, () => this.cancelHold());
    }
    this.button.addEventListener('click', () => {
      // The click that follows a long press only resets the flag.
      const swallow = this.swallowNextClick;
      this.swallowNextClick = false;
      if (!swallow) this.actions.selectEraser();
    });
    this.clearButton.addEventListener('click', () => {
      this.hide();
      this.actions.clearPage();
    });
  }

  get open(): boolean {
    return !this.menu.hidden;
  }

  hide(): void {
    this.menu.hidden = true;
  }

  contains(target: Node): boolean {
    return this.menu.contains(target) || this.button.contains(target);
  }

  private startHold(event: PointerEvent): void {
    if (event.pointerType === 'mouse' && event.button !== 0) return;
    this.cancelHold();
    this.holdTimer = window.setTimeout(() => {
      this.holdTimer = 0;
      this.swallowNextClick = true;
      this.actions.selectEraser();
      navigator.vibrate?.(28);
      this.show();
    }, HOLD_MS);
  }

  private cancelHold(): void {
    clearTimeout(this.holdTimer);
    this.holdTimer = 0;
  }

  private show(): void {
    const menu = this.menu;
    if (menu.parentElement !== document.body) document.body.appendChild(menu);
    menu.hidden = false;
    placeBesideButton(menu, this.button);
  }
}
