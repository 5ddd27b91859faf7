// The board's popovers and menus (brush, colour, size, paper, shapes, the
// eraser's menu, devices) share one class, and each has the button that opens it.

const OPENED_BY: Record<string, string> = {
  penBrushPopover: 'penTool',
  inkColorPopover: 'inkColorBtn',
  brushSizePopover: 'brushSizeBtn',
  paperPopover: 'canvasBtn',
  shapePopover: 'shapeTool',
  eraserMenu: 'eraserTool',
  mediaDevicePopover: 'mediaDeviceBtn',
};

/** Whether any popover or menu of the board is open now. */
export function anyPopoverOpen(root: Document): boolean {
  return root.querySelector('.popover:not([hidden])') !== null;
}

/** The button that opens the open popover holding `element`, if any. */
export function popoverButtonOf(root: Document, element: Element | null): HTMLElement | null {
  const popover = element?.closest<HTMLElement>('.popover:not([hidden])');
  const button = popover ? OPENED_BY[popover.id] : undefined;
  return button ? root.getElementById(button) : null;
}
