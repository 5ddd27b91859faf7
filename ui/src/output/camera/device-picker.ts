// The device popover: choosing the camera and the microphone. A change of
// either list switches the devices at once, as a live preview; "确定" keeps
// the choice with the board and "取消" goes back to the devices chosen when
// the popover opened.
//
// Switches run strictly one after another on `deviceSwitchPromise`, each
// after the one before whatever its outcome; `deviceSwitchGeneration` lets
// only the newest switch refresh the lists and announce itself, so quick
// changes never leave the lists showing an older choice.
import type { MediaIds } from './media-capture';

export interface DeviceOption {
  value: string;
  text: string;
  selected: boolean;
}

/** What the lists need of a platform device. */
export interface DeviceInfo {
  kind: string;
  deviceId: string;
  label: string;
}

/** The popover on screen. */
export interface DevicePopoverView {
  readonly isOpen: boolean;
  show(): void;
  hide(): void;
  /** The ids the two lists show now. */
  selection(): MediaIds;
  fill(cameras: DeviceOption[], microphones: DeviceOption[]): void;
  /** Disables "确定" and "取消" while a switch they depend on runs. */
  setBusy(busy: boolean): void;
}

/** What the popover needs of the capture. */
export interface DeviceCapture {
  readonly selectedDevices: MediaIds;
  /** Chooses devices and keeps them with the board. */
  choose(ids: MediaIds): void;
  ensureMedia(force: boolean, wants: { audio: boolean; showPreview: boolean }): Promise<MediaStream | null>;
}

export interface DevicePickerContext {
  view: DevicePopoverView;
  capture: DeviceCapture;
  /** The platform's devices, or null where they cannot be listed. */
  listDevices(): Promise<readonly DeviceInfo[] | null>;
  isRecording(): boolean;
  /** Whether the camera picture is on the board now. */
  cameraShown(): boolean;
  closeCamera(): void;
  /** The camera is switched on for recordings. */
  enableCamera(): void;
  scheduleSave(): void;
  showToast(text: string): void;
  handleMediaError(error: unknown): void;
}

export interface DevicePickerSnapshot extends MediaIds {
  cameraVisible: boolean;
}

export const SWITCH_REFUSED_WHILE_RECORDING = '录制中不能切换设备，请先停止录制';
const LIST_FAILED = '暂时无法读取设备列表，请稍后重试';
const SWITCHED = '设备已立即切换';
const CANCELLED = '已取消设备更改';
const CONFIRMED = '已确定当前摄像头和麦克风';

const KINDS = {
  videoinput: { name: '摄像头', none: '未检测到摄像头' },
  audioinput: { name: '麦克风', none: '未检测到麦克风' },
} as const;

/** One list's options, in the platform's order; an empty list says so. */
export function deviceOptions(devices: readonly DeviceInfo[], kind: keyof typeof KINDS, chosenId: string): DeviceOption[] {
  const words = KINDS[kind];
  const options = devices
    .filter((device) => device.kind === kind)
    .map((device, index) => ({
      value: device.deviceId,
      text: device.label || `${words.name} ${index + 1}`,
      selected: device.deviceId === chosenId,
    }));
  return options.length ? options : [{ value: '', text: words.none, selected: true }];
}

const sameIds = (a: MediaIds, b: MediaIds) => a.cameraId === b.cameraId && a.microphoneId === b.microphoneId;

export class DevicePicker {
  devicePickerSnapshot: DevicePickerSnapshot | null = null;
  deviceSwitchPromise: Promise<void> = Promise.resolve();
  deviceSwitchGeneration = 0;
  /** A cancel under way: a second one (the press outside, then the dock closing) joins it. */
  private cancelling: Promise<void> | null = null;

  constructor(private readonly context: DevicePickerContext) {}

  get isOpen(): boolean {
    return this.context.view.isOpen;
  }

  /** Fills both lists from the platform's devices, the chosen ones selected. */
  async populateMediaDevices(): Promise<void> {
    const devices = await this.context.listDevices();
    if (!devices) return;
    const chosen = this.context.capture.selectedDevices;
    this.context.view.fill(deviceOptions(devices, 'videoinput', chosen.cameraId), deviceOptions(devices, 'audioinput', chosen.microphoneId));
  }

  /** The device button: opens the popover, or cancels when it is open. */
  async openMediaDevicePicker(): Promise<void> {
    const { view, capture } = this.context;
    if (this.refuseWhileRecording()) return;
    if (view.isOpen) return this.cancelMediaDeviceSelection();
    this.devicePickerSnapshot = { ...capture.selectedDevices, cameraVisible: this.context.cameraShown() };
    view.setBusy(false);
    view.show();
    try {
      await this.populateMediaDevices();
    } catch (error) {
      this.context.showToast(LIST_FAILED);
      console.error('Unable to enumerate media devices', error);
    }
  }

  /** A change of either list: switch to what they show, after any switch still running. */
  previewMediaDeviceSelection(): Promise<void> {
    const { view, capture } = this.context;
    const wanted = view.selection();
    if (sameIds(wanted, capture.selectedDevices)) return this.deviceSwitchPromise;
    view.setBusy(true);
    const chain: Promise<void> = this.deviceSwitchPromise
      .catch(() => undefined)
      .then(() => this.switchMediaDevices(wanted.cameraId, wanted.microphoneId))
      .finally(() => {
        if (this.deviceSwitchPromise === chain) view.setBusy(false);
      });
    this.deviceSwitchPromise = chain;
    return chain;
  }

  /** Opens the given devices now (camera shown, microphone on); failures are told, never thrown. */
  async switchMediaDevices(cameraId: string, microphoneId: string, { announce = true }: { announce?: boolean } = {}): Promise<void> {
    if (this.refuseWhileRecording()) return;
    const generation = ++this.deviceSwitchGeneration;
    const { capture } = this.context;
    capture.choose({ cameraId, microphoneId });
    try {
      await capture.ensureMedia(true, { audio: true, showPreview: true });
      if (generation !== this.deviceSwitchGeneration) return;
      await this.populateMediaDevices();
      if (announce) this.context.showToast(SWITCHED);
    } catch (error) {
      this.context.handleMediaError(error);
    }
  }

  /** "取消", a press outside, or the dock closing: back to the devices chosen at opening. */
  cancelMediaDeviceSelection(): Promise<void> {
    if (!this.cancelling) this.cancelling = this.cancelSelection().finally(() => (this.cancelling = null));
    return this.cancelling;
  }

  /** "确定": the devices in use become the board's. */
  async confirmMediaDeviceSelection(): Promise<void> {
    if (this.refuseWhileRecording()) return;
    const { view, capture } = this.context;
    await this.deviceSwitchPromise.catch(() => undefined);
    capture.choose(capture.selectedDevices);
    this.context.scheduleSave();
    view.hide();
    const snapshot = this.devicePickerSnapshot;
    this.devicePickerSnapshot = null;
    if (snapshot ? snapshot.cameraVisible : this.context.cameraShown()) this.context.enableCamera();
    else this.context.closeCamera();
    this.context.showToast(CONFIRMED);
  }

  /** The platform's devices changed: the open lists follow. */
  refreshIfOpen(): void {
    if (this.isOpen) this.populateMediaDevices().catch((error: unknown) => console.error('Unable to enumerate media devices', error));
  }

  /** Hides the popover without touching the devices (the camera was closed). */
  hide(): void {
    this.context.view.hide();
  }

  private async cancelSelection(): Promise<void> {
    const { view, capture } = this.context;
    const snapshot = this.devicePickerSnapshot;
    if (!snapshot) {
      view.hide();
      return;
    }
    await this.deviceSwitchPromise.catch(() => undefined);
    if (!sameIds(capture.selectedDevices, snapshot)) {
      view.setBusy(true);
      try {
        await this.switchMediaDevices(snapshot.cameraId, snapshot.microphoneId, { announce: false });
      } finally {
        view.setBusy(false);
      }
    }
    // The switch back writes the devices actually opened; the board keeps what it had.
    capture.choose({ cameraId: snapshot.cameraId, microphoneId: snapshot.microphoneId });
    await this.populateMediaDevices().catch(() => undefined);
    view.hide();
    this.devicePickerSnapshot = null;
    if (!snapshot.cameraVisible) this.context.closeCamera();
    this.context.showToast(CANCELLED);
  }

  private refuseWhileRecording(): boolean {
    const recording = this.context.isRecording();
    if (recording) this.context.showToast(SWITCH_REFUSED_WHILE_RECORDING);
    return recording;
  }
}
