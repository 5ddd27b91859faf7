// The rail's "录制" button opens and closes the record dock. Closing the dock
// also closes the device popover that belongs to it.

export interface RecordDockControls {
  button: HTMLButtonElement;
  dock: HTMLElement;
  /** Closes the device popover (undoing a choice not confirmed). */
  closeDevicePopover: () => void;
}

export function setRecordDockOpen(controls: RecordDockControls, open: boolean): void {
  controls.dock.hidden = !open;
  controls.button.classList.toggle('active', open);
  controls.button.setAttribute('aria-pressed', String(open));
  if (!open) controls.closeDevicePopover();
}

export function bindRecordDock(controls: RecordDockControls): void {
  controls.button.addEventListener('click', () => setRecordDockOpen(controls, controls.dock.hidden));
}
