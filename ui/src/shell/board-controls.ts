// The top bar's name field and focus button, the zoom control, and the
// scroll, wheel and resize events of the board area.
export interface BoardControlElements {
  boardName: HTMLInputElement;
  focusBtn: HTMLElement;
  exitFocusBtn: HTMLElement;
  zoomInBtn: HTMLElement;
  zoomOutBtn: HTMLElement;
  zoomResetBtn: HTMLElement;
  boardArea: HTMLElement;
  canvasScroll: HTMLElement;
}

export interface BoardControlActions {
  rename(name: string): void;
  toggleFocus(): void;
  fullscreenChanged(): void;
  readonly zoom: number;
  setZoom(value: unknown): void;
  /** Zooms to `value` keeping the page point under (clientX, clientY) where it is. */
  zoomAt(value: unknown, clientX: number, clientY: number): void;
  handleCanvasScroll(): void;
  handleViewportChange(): void;
}

const WHEEL_ZOOM_STEP = 0.08;
const BUTTON_ZOOM_STEP = 0.1;

export function bindBoardControls(els: BoardControlElements, actions: BoardControlActions): void {
  els.boardName.addEventListener('input', () => actions.rename(els.boardName.value || '未命名手稿'));
  // Enter ends the naming: the keys go back to the board (P, E, PageDown…).
  els.boardName.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) els.boardName.blur();
  });
  els.focusBtn.addEventListener('click', () => actions.toggleFocus());
  els.exitFocusBtn.addEventListener('click', () => actions.toggleFocus());
  document.addEventListener('fullscreenchange', () => actions.fullscreenChanged());

  els.zoomInBtn.addEventListener('click', () => actions.setZoom(actions.zoom + BUTTON_ZOOM_STEP));
  els.zoomOutBtn.addEventListener('click', () => actions.setZoom(actions.zoom - BUTTON_ZOOM_STEP));
  els.zoomResetBtn.addEventListener('click', () => actions.setZoom(1));
  els.boardArea.addEventListener('wheel', (event) => {
    if (event.ctrlKey || event.metaKey) {
      event.preventDefault();
      const step = event.deltaY < 0 ? WHEEL_ZOOM_STEP : -WHEEL_ZOOM_STEP;
      actions.zoomAt(actions.zoom + step, event.clientX, event.clientY);
    } else if (event.deltaY > 0) {
      // The page grows even when the scroll area cannot scroll any further.
      requestAnimationFrame(() => actions.handleCanvasScroll());
    }
  }, { passive: false });
  els.canvasScroll.addEventListener('scroll', () => actions.handleCanvasScroll(), { passive: true });
  window.addEventListener('resize', () => actions.handleViewportChange());
  screen.orientation?.addEventListener?.('change', () => actions.handleViewportChange());
}
