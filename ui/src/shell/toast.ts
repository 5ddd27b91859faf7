// The single transient message at the top of the board.
const TOAST_MS = 1500;

export class Toast {
  private timer = 0;

  constructor(private readonly element: HTMLElement) {}

  show(text: string): void {
    // The same message again (a pen pressing while the board loads) only
    // stays longer: rewriting it would lay out the page and repeat it to
    // screen readers at every press.
    if (this.element.hidden || this.element.textContent !== text) {
      this.element.textContent = text;
      this.element.hidden = false;
    }
    clearTimeout(this.timer);
    this.timer = window.setTimeout(() => {
      this.timer = 0;
      this.element.hidden = true;
    }, TOAST_MS);
  }
}
