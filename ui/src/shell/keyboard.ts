// Global keyboard shortcuts of the board.
import type { ToolName } from '../tools/tool-settings';

const TOOL_KEYS: Record<string, ToolName | 'marker'> = { p: 'pen', h: 'marker', e: 'eraser', v: 'select' };
const PAGE_SCROLL_MIN = 240;

export interface KeyboardActions {
  readonly brushPopoverOpen: boolean;
  closeBrushPopover(): void;
  /** Closes any other open popover or menu; false when none was open. */
  closeOpenPopover(): boolean;
  undo(): void;
  redo(): void;
  selectTool(name: ToolName | 'marker'): void;
  /** Another page of the board, when there is one in that direction. */
  pageCount(): number;
  activePage(): number;
  switchPage(index: number): void;
  /** Grows the page at its end, as scrolling there does. */
  handleCanvasScroll(): void;
  scrollArea(): HTMLElement;
  readonly focusMode: boolean;
  toggleFocus(): void;
  /** Removes the selected shape or imported item (select tool only); false when there is none. */
  deleteSelection(): boolean;
}

function typingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target instanceof HTMLTextAreaElement) return true;
  return target instanceof HTMLInputElement && !['checkbox', 'radio', 'range', 'button'].includes(target.type);
}

export function keyDown(actions: KeyboardActions, event: KeyboardEvent): void {
  if (event.key === 'Escape' && actions.brushPopoverOpen) {
    actions.closeBrushPopover();
    return;
  }
  // Escape closes the popover in front before it may leave focus mode.
  if (event.key === 'Escape' && actions.closeOpenPopover()) return;
  const command = event.ctrlKey || event.metaKey;
  const key = event.key.toLowerCase();
  // Undo and redo work even while the name field has focus.
  if (command && (key === 'z' || key === 'y')) {
    event.preventDefault();
    if (key === 'z' && !event.shiftKey) actions.undo();
    else actions.redo();
    return;
  }
  if (typingTarget(document.activeElement) || typingTarget(event.target)) return;
  // A dialog in front (settings, documents) takes its keys itself: Escape closes it, nothing behind it changes.
  if (document.querySelector('dialog[open]')) return;
  if ((event.key === 'Delete' || event.key === 'Backspace') && actions.deleteSelection()) {
    event.preventDefault();
    return;
  }
  if (!command && !event.altKey && TOOL_KEYS[key]) {
    actions.selectTool(TOOL_KEYS[key]);
    return;
  }
  if (event.key === 'PageDown' || event.key === 'PageUp') {
    event.preventDefault();
    const down = event.key === 'PageDown';
    const target = actions.activePage() + (down ? 1 : -1);
    if (target >= 0 && target < actions.pageCount()) {
      actions.switchPage(target);
      return;
    }
    if (down) actions.handleCanvasScroll();
    const scroll = actions.scrollArea();
    const step = Math.max(PAGE_SCROLL_MIN, scroll.clientHeight * 0.85);
    scroll.scrollBy({ top: down ? step : -step });
    return;
  }
  if (event.key === 'Escape' && actions.focusMode && !document.fullscreenElement) {
    actions.toggleFocus();
    return;
  }
  if (key === 'f' && !command && !event.altKey) {
    event.preventDefault();
    actions.toggleFocus();
  }
}
