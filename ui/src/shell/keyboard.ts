// Global keyboard shortcuts of the board.
import type { QuillexApp } from '../core/app';
import { isFocusMode } from '../board/viewport';

const TOOL_KEYS: Record<string, 'pen' | 'marker' | 'eraser' | 'select'> = { p: 'pen', h: 'marker', e: 'eraser', v: 'select' };
const PAGE_SCROLL_MIN = 240;

function typingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLTextAreaElement) return true;
  return target instanceof HTMLInputElement && !['checkbox', 'radio', 'range', 'button'].includes(target.type);
}

export function keyDown(app: QuillexApp, event: KeyboardEvent): void {
  if (event.key === 'Escape' && !app.els.penBrushPopover.hidden) {
    app.hideBrushPopovers();
    app.els.penTool.focus();
    return;
  }
  const command = event.ctrlKey || event.metaKey;
  const key = event.key.toLowerCase();
  // Undo and redo work even while the name field has focus.
  if (command && (key === 'z' || key === 'y')) {
    event.preventDefault();
    if (key === 'z' && !event.shiftKey) app.undo();
    else app.redo();
    return;
  }
  if (typingTarget(document.activeElement) || typingTarget(event.target)) return;
  if (!command && !event.altKey && TOOL_KEYS[key]) {
    app.selectTool(TOOL_KEYS[key]);
    return;
  }
  if (event.key === 'PageDown' || event.key === 'PageUp') {
    event.preventDefault();
    const down = event.key === 'PageDown';
    const target = app.state.activePage + (down ? 1 : -1);
    if (target >= 0 && target < app.state.pages.length) {
      app.switchPage(target);
      return;
    }
    if (down) app.handleCanvasScroll();
    const scroll = app.els.canvasScroll;
    const step = Math.max(PAGE_SCROLL_MIN, scroll.clientHeight * 0.85);
    scroll.scrollBy({ top: down ? step : -step });
    return;
  }
  if (event.key === 'Escape' && isFocusMode(app) && !document.fullscreenElement) {
    app.toggleFocus();
    return;
  }
  if (key === 'f' && !command && !event.altKey) {
    event.preventDefault();
    app.toggleFocus();
  }
}
