// The board's popovers and menus (brush, colour, size, paper, shapes, the
// eraser's menu, devices, updates) share one class; at most one is open.

/** Whether any popover or menu of the board is open now. */
export function anyPopoverOpen(root: Document): boolean {
  return root.querySelector('.popover:not([hidden])') !== null;
}
