// The device popover's logic with a real MediaCapture over a fake capture
// facility: the lists, switching as a live preview one switch after another,
// "取消" restoring the devices chosen at opening, "确定" keeping the choice,
// and the refusals during a recording.
import { describe, expect, test } from 'vitest';
import {
  DevicePicker,
  deviceOptions,
  type DeviceInfo,
  type DeviceOption,
  type DevicePopoverView,
} from '../src/output/camera/device-picker';
import { MediaCapture, type MediaIds } from '../src/output/camera/media-capture';
import { CaptureRecorder, FakeCapturePlatform, asFake, settle } from './fake-media';

/** Two lists that behave like selects: the selected option, else the first. */
class FakePopover implements DevicePopoverView {
  isOpen = false;
  busy = false;
  shown: MediaIds = { cameraId: '', microphoneId: '' };
  fills = 0;

  show(): void {
    this.isOpen = true;
  }
  hide(): void {
    this.isOpen = false;
  }
  selection(): MediaIds {
    return { ...this.shown };
  }
  fill(cameras: DeviceOption[], microphones: DeviceOption[]): void {
    const value = (options: DeviceOption[]) => (options.find((o) => o.selected) ?? options[0]).value;
    this.shown = { cameraId: value(cameras), microphoneId: value(microphones) };
    this.fills++;
  }
  setBusy(busy: boolean): void {
    this.busy = busy;
  }
  /** The user picks another entry in a list. */
  pick(ids: Partial<MediaIds>): void {
    this.shown = { ...this.shown, ...ids };
  }
}

function setUp({ cameraShown = true } = {}) {
  const platform = new FakeCapturePlatform();
  const page = new CaptureRecorder(platform);
  const capture = new MediaCapture(page);
  const view = new FakePopover();
  const state = { cameraShown, cameraEnabled: false, closes: 0, saves: 0, listFails: false };
  const devices = (): DeviceInfo[] => [
    ...platform.cameras.map((id) => ({ kind: 'videoinput', deviceId: id, label: `Camera ${id}` })),
    ...platform.microphones.map((id) => ({ kind: 'audioinput', deviceId: id, label: '' })),
  ];
  const picker = new DevicePicker({
    view,
    capture,
    listDevices: () => (state.listFails ? Promise.reject(new Error('busy')) : Promise.resolve(devices())),
    isRecording: () => page.recording,
    cameraShown: () => state.cameraShown,
    closeCamera: () => {
      state.closes++;
      state.cameraShown = false;
    },
    enableCamera: () => {
      state.cameraEnabled = true;
    },
    scheduleSave: () => {
      state.saves++;
    },
    showToast: (text) => page.showToast(text),
    handleMediaError: (error) => page.showToast(`error ${(error as Error).name}`),
  });
  return { platform, page, capture, view, state, picker };
}

const cameraInUse = (capture: MediaCapture) => asFake(capture.mediaStream)?.getVideoTracks()[0]?.deviceId;

describe('the lists', () => {
  test('labels in the platform order, numbered when unnamed, the chosen one selected, an empty list said so', () => {
    const devices: DeviceInfo[] = [
      { kind: 'audioinput', deviceId: 'm1', label: '' },
      { kind: 'videoinput', deviceId: 'c1', label: 'Front' },
      { kind: 'audiooutput', deviceId: 'o1', label: 'Speaker' },
      { kind: 'audioinput', deviceId: 'm2', label: '' },
    ];
    expect(deviceOptions(devices, 'audioinput', 'm2')).toEqual([
      { value: 'm1', text: '麦克风 1', selected: false },
      { value: 'm2', text: '麦克风 2', selected: true },
    ]);
    expect(deviceOptions(devices, 'videoinput', '')).toEqual([{ value: 'c1', text: 'Front', selected: false }]);
    expect(deviceOptions([], 'videoinput', '')).toEqual([{ value: '', text: '未检测到摄像头', selected: true }]);
    expect(deviceOptions(devices.slice(1, 3), 'audioinput', '')).toEqual([{ value: '', text: '未检测到麦克风', selected: true }]);
  });

  test('a listing failure is told and the popover stays open', async () => {
    const { picker, page, state, view } = setUp();
    state.listFails = true;
    const errors: unknown[] = [];
    const log = console.error;
    console.error = (...args: unknown[]) => errors.push(args[0]);
    try {
      await picker.openMediaDevicePicker();
    } finally {
      console.error = log;
    }
    expect(page.toasts).toEqual(['暂时无法读取设备列表，请稍后重试']);
    expect(errors).toEqual(['Unable to enumerate media devices']);
    expect(view.isOpen).toBe(true);
  });
});

describe('switching', () => {
  test('two quick changes, then "取消": the camera chosen before is back, in use and stored', async () => {
    const { picker, capture, platform, page, view, state } = setUp();
    await capture.ensureMedia(false, { audio: false, showPreview: true });
    await picker.openMediaDevicePicker();
    expect(picker.devicePickerSnapshot).toEqual({ cameraId: 'cam-1', microphoneId: '', cameraVisible: true });
    platform.held = true;
    view.pick({ cameraId: 'cam-2' });
    const first = picker.previewMediaDeviceSelection();
    view.pick({ cameraId: 'cam-3' });
    const second = picker.previewMediaDeviceSelection();
    expect(view.busy).toBe(true);
    const cancelled = picker.cancelMediaDeviceSelection();
    // Every request is answered as it comes: the two switches, then the switch back.
    while (platform.waiting.length || (await settle(), platform.waiting.length)) platform.answerAll();
    await Promise.all([first, second, cancelled]);
    expect(platform.constraints.map((c) => (c.video as { deviceId?: { exact: string } }).deviceId?.exact)).toEqual([
      undefined, 'cam-2', 'cam-3', 'cam-1',
    ]);
    expect(cameraInUse(capture)).toBe('cam-1');
    expect(capture.selectedDevices).toEqual({ cameraId: 'cam-1', microphoneId: '' });
    expect(page.stored.at(-1)).toEqual({ cameraId: 'cam-1', microphoneId: '' });
    expect(view).toMatchObject({ isOpen: false, busy: false, shown: { cameraId: 'cam-1' } });
    expect(picker.devicePickerSnapshot).toBeNull();
    expect(state.closes).toBe(0);
    // Each switch of the chain announced itself; the switch back is quiet.
    expect(page.toasts.filter((t) => t === '设备已立即切换')).toHaveLength(2);
    expect(page.toasts.at(-1)).toBe('已取消设备更改');
  });

  test('the buttons stay disabled until the last switch of the chain ends', async () => {
    const { picker, platform, view } = setUp();
    await picker.openMediaDevicePicker();
    platform.held = true;
    view.pick({ cameraId: 'cam-2' });
    const first = picker.previewMediaDeviceSelection();
    view.pick({ microphoneId: 'mic-2' });
    const second = picker.previewMediaDeviceSelection();
    await settle();
    platform.answer();
    await first;
    expect(view.busy).toBe(true);
    await settle();
    platform.answer();
    await second;
    expect(view.busy).toBe(false);
    expect(picker.deviceSwitchGeneration).toBe(2);
  });

  test('of two switches that overlap, only the newer one refreshes the lists and announces', async () => {
    const { picker, platform, page, view, capture } = setUp();
    await picker.openMediaDevicePicker();
    const fills = view.fills;
    platform.held = true;
    const older = picker.switchMediaDevices('cam-2', 'mic-1');
    const newer = picker.switchMediaDevices('cam-3', 'mic-2');
    platform.answer(1);
    platform.answer(0);
    await Promise.all([older, newer]);
    expect(cameraInUse(capture)).toBe('cam-3');
    expect(view.fills - fills).toBe(1);
    expect(page.toasts.filter((t) => t === '设备已立即切换')).toHaveLength(1);
  });

  test('a list showing the chosen devices switches nothing', async () => {
    const { picker, platform, capture } = setUp();
    capture.useDevices({ cameraId: 'cam-2', microphoneId: 'mic-2' });
    await picker.openMediaDevicePicker();
    await picker.previewMediaDeviceSelection();
    expect(platform.constraints).toEqual([]);
  });

  test('"取消" after opening with the camera off closes it again and stores the devices of before', async () => {
    const { picker, capture, view, state, page } = setUp({ cameraShown: false });
    capture.useDevices({ cameraId: '', microphoneId: '' });
    await picker.openMediaDevicePicker();
    view.pick({ cameraId: 'cam-2', microphoneId: 'mic-2' });
    await picker.previewMediaDeviceSelection();
    state.cameraShown = true;
    await picker.cancelMediaDeviceSelection();
    expect(state.closes).toBe(1);
    expect(page.stored.at(-1)).toEqual({ cameraId: '', microphoneId: '' });
  });

  test('a press outside and the dock closing cancel once', async () => {
    const { picker, platform, page } = setUp();
    await picker.openMediaDevicePicker();
    await picker.switchMediaDevices('cam-2', 'mic-2');
    const requests = platform.constraints.length;
    await Promise.all([picker.cancelMediaDeviceSelection(), picker.cancelMediaDeviceSelection()]);
    expect(platform.constraints.length - requests).toBe(1);
    expect(page.toasts.filter((t) => t === '已取消设备更改')).toHaveLength(1);
  });

  test('a switch that fails is told through the capture error messages', async () => {
    const { picker, platform, page } = setUp();
    platform.failWith = 'NotReadableError';
    await picker.switchMediaDevices('cam-2', 'mic-1');
    expect(page.toasts.at(-1)).toBe('error NotReadableError');
  });
});

describe('"确定"', () => {
  test.each([
    ['shown at opening: the camera stays on for recordings', true, { cameraEnabled: true, closes: 0 }],
    ['off at opening: the preview is closed again', false, { cameraEnabled: false, closes: 1 }],
  ])('%s', async (_name, cameraShown, expected) => {
    const { picker, view, state, page, capture } = setUp({ cameraShown });
    await picker.openMediaDevicePicker();
    view.pick({ cameraId: 'cam-3' });
    void picker.previewMediaDeviceSelection();
    await picker.confirmMediaDeviceSelection();
    expect(capture.selectedDevices.cameraId).toBe('cam-3');
    expect(page.stored.at(-1)).toEqual({ cameraId: 'cam-3', microphoneId: 'mic-1' });
    expect(state).toMatchObject({ ...expected, saves: 1 });
    expect(view.isOpen).toBe(false);
    expect(page.toasts.at(-1)).toBe('已确定当前摄像头和麦克风');
  });
});

describe('during a recording', () => {
  test('opening, switching and confirming are refused; nothing is acquired', async () => {
    const { picker, page, platform, view } = setUp();
    page.recording = true;
    await picker.openMediaDevicePicker();
    await picker.switchMediaDevices('cam-2', 'mic-2');
    await picker.confirmMediaDeviceSelection();
    expect(page.toasts).toEqual(Array(3).fill('录制中不能切换设备，请先停止录制'));
    expect(view.isOpen).toBe(false);
    expect(platform.constraints).toEqual([]);
  });
});
