// The single transient message at the top of the board.
import type { QuillexApp } from '../core/app';

const TOAST_MS = 1500;

export function showToast(app: QuillexApp, text: string): void {
  const toast = app.els.toast;
  toast.textContent = text;
  toast.hidden = false;
  clearTimeout(app.timers.toast);
  app.timers.toast = window.setTimeout(() => {
    app.timers.toast = 0;
    toast.hidden = true;
  }, TOAST_MS);
}
