// Popovers and menus of the tool rail open beside their button, inside the window.
const MARGIN = 10;

export function placeBesideButton(popover: HTMLElement, button: HTMLElement): void {
  const anchor = button.getBoundingClientRect();
  const box = popover.getBoundingClientRect();
  let left = anchor.right + MARGIN;
  if (left + box.width > window.innerWidth - MARGIN) left = anchor.left - box.width - MARGIN;
  left = Math.max(MARGIN, Math.min(left, window.innerWidth - box.width - MARGIN));
  const centred = anchor.top + anchor.height / 2 - box.height / 2;
  const top = Math.max(MARGIN, Math.min(centred, window.innerHeight - box.height - MARGIN));
  popover.style.left = `${left}px`;
  popover.style.top = `${top}px`;
}
