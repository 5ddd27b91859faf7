// The device popover's elements: two lists and two buttons, shown above the
// record dock's device button.
import type { DeviceOption, DevicePopoverView } from './device-picker';
import type { MediaIds } from './media-capture';

export interface DevicePopoverElements {
  mediaDeviceBtn: HTMLButtonElement;
  mediaDevicePopover: HTMLElement;
  cameraDeviceSelect: HTMLSelectElement;
  microphoneDeviceSelect: HTMLSelectElement;
  cancelMediaDeviceBtn: HTMLButtonElement;
  confirmMediaDeviceBtn: HTMLButtonElement;
}

const MARGIN = 10;

function fillSelect(select: HTMLSelectElement, options: DeviceOption[]): void {
  select.replaceChildren(
    ...options.map(({ value, text, selected }) => {
      const option = document.createElement('option');
      option.value = value;
      option.textContent = text;
      option.selected = selected;
      return option;
    }),
  );
}

export class DomDevicePopoverView implements DevicePopoverView {
  constructor(private readonly els: DevicePopoverElements) {}

  get isOpen(): boolean {
    return !this.els.mediaDevicePopover.hidden;
  }

  show(): void {
    this.els.mediaDevicePopover.hidden = false;
    this.els.mediaDeviceBtn.setAttribute('aria-expanded', 'true');
    this.place();
  }

  hide(): void {
    this.els.mediaDevicePopover.hidden = true;
    this.els.mediaDeviceBtn.setAttribute('aria-expanded', 'false');
  }

  selection(): MediaIds {
    return { cameraId: this.els.cameraDeviceSelect.value, microphoneId: this.els.microphoneDeviceSelect.value };
  }

  fill(cameras: DeviceOption[], microphones: DeviceOption[]): void {
    fillSelect(this.els.cameraDeviceSelect, cameras);
    fillSelect(this.els.microphoneDeviceSelect, microphones);
    if (this.isOpen) this.place();
  }

  setBusy(busy: boolean): void {
    this.els.cancelMediaDeviceBtn.disabled = busy;
    this.els.confirmMediaDeviceBtn.disabled = busy;
  }

  /** Above the device button (the dock sits at the bottom), or below it when there is no room, inside the window. */
  private place(): void {
    const popover = this.els.mediaDevicePopover;
    const anchor = this.els.mediaDeviceBtn.getBoundingClientRect();
    const box = popover.getBoundingClientRect();
    const centred = anchor.left + anchor.width / 2 - box.width / 2;
    const left = Math.max(MARGIN, Math.min(centred, window.innerWidth - box.width - MARGIN));
    let top = anchor.top - box.height - MARGIN;
    if (top < MARGIN) top = Math.max(MARGIN, Math.min(anchor.bottom + MARGIN, window.innerHeight - box.height - MARGIN));
    popover.style.left = `${left}px`;
    popover.style.top = `${top}px`;
  }
}
