// The camera picture over the board in headless Chromium with its fake
// capture devices (two cameras, a few microphones): switching it on and off,
// shapes, dragging and resizing with mouse, touch and pen without writing on
// the board, keeping its place on screen while the page scrolls and zooms,
// the device popover and a refused permission. The camera in a recording is
// recording-camera.e2e.ts.
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { captureToasts, readApp as app, readStrokes, toasts, useBoardSession, type Board } from './board-session';

const session = useBoardSession({ browserArgs: ['--use-fake-device-for-media-stream=device-count=2'] });
const MEDIA = ['camera', 'microphone'];

type Box = { left: number; top: number; width: number; height: number };

/** A board whose every message is kept, even one repeating the text on screen. */
async function openCameraBoard(permissions: string[] = MEDIA): Promise<Board> {
  const board = await session.openBoard(undefined, { permissions });
  await captureToasts(board.page);
  await board.page.click('#recordDockBtn');
  return board;
}

const waitForToast = (page: Page, text: string) => page.waitForFunction((expected) => window.__toasts.includes(expected), text);
const toastCount = (page: Page, text: string) => page.evaluate((expected) => window.__toasts.filter((t) => t === expected).length, text);
/** Waits until `text` was shown `count` times in all. */
const waitForToastCount = (page: Page, text: string, count: number) =>
  page.waitForFunction(([expected, times]) => window.__toasts.filter((t) => t === expected).length >= times, [text, count] as const);

const overlayBox = (page: Page) => page.evaluate(() => {
  const r = document.getElementById('cameraOverlay')!.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
}) as Promise<Box>;

/** The preview plays a picture. */
const waitForPicture = (page: Page) => page.waitForFunction(() => {
  const video = document.getElementById('cameraPreview') as HTMLVideoElement;
  return !document.getElementById('cameraOverlay')!.hidden && !video.paused && video.readyState >= 2 && video.videoWidth > 0;
});

async function cameraOn(page: Page): Promise<void> {
  await page.click('#cameraBtn');
  await waitForPicture(page);
  await page.waitForFunction(() => document.getElementById('cameraBtn')!.textContent === '关闭人像');
}

const videoLabel = (page: Page) => app<string | undefined>(page, 'app.mediaStream?.getVideoTracks()[0]?.label');
const centre = (box: { x: number; y: number; width: number; height: number }) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });

function expectBoxNear(actual: Box, expected: Box, tolerance = 1): void {
  for (const key of ['left', 'top', 'width', 'height'] as const) expect(Math.abs(actual[key] - expected[key])).toBeLessThan(tolerance);
}

describe('switching the camera on and off', () => {
  test('the picture plays at its first place, the shapes switch, the close button switches it off', async () => {
    const { page } = await openCameraBoard();
    expect(await page.isHidden('#cameraShapes')).toBe(true);
    await cameraOn(page);
    expect(await toasts(page)).toEqual(['正在连接摄像头…', '人像已就绪']);
    expect(await app(page, '[app.cameraEnabled, app.mediaStream.getAudioTracks().length]')).toEqual([true, 0]);
    expect(await page.isVisible('#cameraShapes')).toBe(true);
    // First placement: 34 page units from the right edge of the visible area, 120 from its top.
    const [frame, visible, scale] = await app<[{ x: number; y: number; w: number; h: number }, { width: number }, number]>(
      page, '[app.cameraFrame, app.getVisibleCanvasRect(), app.displayScale * app.zoom]');
    expect(frame).toEqual({ x: Math.max(18, visible.width - 300 - 34), y: 120, w: 300, h: 188 });
    const box = await overlayBox(page);
    expect(box.width).toBeCloseTo(300 * scale, 1);
    expect(box.height).toBeCloseTo(188 * scale, 1);

    for (const shape of ['circle', 'rounded', 'rect']) {
      await page.click(`[data-camera-shape="${shape}"]`);
      const classes = await page.evaluate(() => [...document.getElementById('cameraOverlay')!.classList].filter((c) => c.startsWith('camera-') && c !== 'camera-overlay'));
      expect(classes).toEqual([`camera-${shape}`]);
      expect(await page.getAttribute(`[data-camera-shape="${shape}"]`, 'class')).toContain('active');
    }
    // The circle made the frame square; the other shapes keep its size.
    const square = await overlayBox(page);
    expect(square.width).toBeCloseTo(square.height, 1);
    expect(square.width).toBeCloseTo(188 * scale, 1);

    await page.evaluate(() => {
      (window as unknown as { __stream: unknown }).__stream = window.quillexApp!.mediaStream;
    });
    await page.hover('#cameraOverlay');
    await page.click('#cameraCloseBtn');
    expect(await page.isHidden('#cameraOverlay')).toBe(true);
    expect(await page.isHidden('#cameraShapes')).toBe(true);
    expect(await page.textContent('#cameraBtn')).toBe('开启人像');
    // Closed, not released: the tracks are off and come back without a new request.
    expect(await app(page, '[app.cameraEnabled, app.mediaStream.getTracks().map((t) => [t.readyState, t.enabled])]')).toEqual([false, [['live', false]]]);
    await cameraOn(page);
    expect(await app(page, 'app.mediaStream === window.__stream')).toBe(true);
  });

  test('a refused permission is told and leaves the camera off', async () => {
    const { page } = await openCameraBoard([]);
    await page.click('#cameraBtn');
    await waitForToast(page, '需要允许摄像头权限');
    await page.waitForFunction(() => !(document.getElementById('cameraBtn') as HTMLButtonElement).disabled);
    expect(await page.isHidden('#cameraOverlay')).toBe(true);
    expect(await page.textContent('#cameraBtn')).toBe('开启人像');
    expect(await app(page, '[app.cameraEnabled, app.cameraBusy]')).toEqual([false, false]);
    // A recording asks for the microphone: refused the same way, it starts nothing.
    await page.click('#recordBtn');
    await page.waitForFunction(() => window.__toasts.filter((text) => text === '需要允许摄像头权限').length === 2);
    expect(await app(page, '[app.mediaRecorder, app.compositeCanvas, app.isRecording()]')).toEqual([null, null, false]);
    expect(await page.textContent('#recordBtnLabel')).toBe('开始录制');
  });

  test('switching on while it is being closed ends with the camera off', async () => {
    const { page } = await openCameraBoard();
    await page.evaluate(async () => {
      const quillex = window.quillexApp!;
      const opening = quillex.toggleCamera();
      quillex.closeCamera();
      await opening;
    });
    await page.waitForTimeout(1500);
    expect(await page.isHidden('#cameraOverlay')).toBe(true);
    expect(await app(page, '[app.cameraEnabled, app.mediaStream]')).toEqual([false, null]);
    expect(await page.textContent('#cameraBtn')).toBe('开启人像');
  });

  test('a board whose camera was unplugged opens the default camera without an error and remembers it', async () => {
    const { page } = await openCameraBoard();
    await page.evaluate(() => {
      const quillex = window.quillexApp!;
      quillex.applyBoardState({ ...quillex.state, mediaDevices: { cameraId: 'unplugged-camera', microphoneId: '' } });
    });
    expect(await app(page, 'app.selectedCameraId')).toBe('unplugged-camera');
    await cameraOn(page);
    expect(await toasts(page)).toEqual(['正在连接摄像头…', '人像已就绪']);
    const cameraId = await app<string>(page, 'app.mediaStream.getVideoTracks()[0].getSettings().deviceId');
    expect(cameraId).not.toBe('');
    expect(await app(page, 'app.state.mediaDevices.cameraId')).toBe(cameraId);
  });
});

describe('moving and resizing the picture', () => {
  test('mouse, touch and pen drag it by its bar without writing; the handle resizes it', async () => {
    const { page, input } = await openCameraBoard();
    await cameraOn(page);
    const drags = [
      { name: 'mouse', travel: { x: -240, y: 90 }, drag: (points: { x: number; y: number }[]) => input.stroke(points, { pointerType: 'mouse' }) },
      { name: 'touch', travel: { x: -60, y: 140 }, drag: (points: { x: number; y: number }[]) => input.touch(points) },
      { name: 'pen', travel: { x: 120, y: -100 }, drag: (points: { x: number; y: number }[]) => input.stroke(points) },
    ];
    for (const { name, travel, drag } of drags) {
      const before = await overlayBox(page);
      const start = centre((await page.locator('#cameraDrag').boundingBox())!);
      const points = Array.from({ length: 9 }, (_, i) => ({ x: start.x + (travel.x * i) / 8, y: start.y + (travel.y * i) / 8 }));
      await drag(points);
      const after = await overlayBox(page);
      expect([name, after.left - before.left, after.top - before.top].map((v) => (typeof v === 'number' ? Math.round(v) : v)))
        .toEqual([name, travel.x, travel.y]);
      expect(after.width).toBeCloseTo(before.width, 3);
    }
    const scale = await app<number>(page, 'app.displayScale * app.zoom');
    const before = await overlayBox(page);
    const handle = centre((await page.locator('#cameraResize').boundingBox())!);
    await input.stroke([handle, { x: handle.x + 30, y: handle.y + 20 }, { x: handle.x + 60, y: handle.y + 40 }], { pointerType: 'mouse' });
    const after = await overlayBox(page);
    expect(after.width - before.width).toBeCloseTo(60, 0);
    expect(after.height - before.height).toBeCloseTo(40, 0);
    expect(await app(page, 'app.cameraFrame.w')).toBeCloseTo(before.width / scale + 60 / scale, 1);

    // A circle shrunk past its smallest side stops at 120 page units.
    await page.click('[data-camera-shape="circle"]');
    const corner = centre((await page.locator('#cameraResize').boundingBox())!);
    await input.stroke([corner, { x: corner.x - 400, y: corner.y + 30 }], { pointerType: 'mouse' });
    expect(await app(page, '[app.cameraFrame.w, app.cameraFrame.h]')).toEqual([120, 120]);
    expect(await readStrokes(page)).toEqual([]);
    expect(await app(page, 'app.cameraGesture')).toBeNull();
  });

  test('it keeps its place on screen while the page scrolls, and doubles its size when the zoom doubles', async () => {
    const { page } = await openCameraBoard();
    await page.evaluate(() => {
      const quillex = window.quillexApp!;
      quillex.model.edit((edit) => edit.setHeight(9000), { undoable: false });
      quillex.resizeCanvas();
    });
    await cameraOn(page);
    // Scrolled past the margin above the page, so the page fills the board area from its top.
    await page.evaluate(() => {
      window.quillexApp!.els.canvasScroll.scrollTop = 300;
    });
    await page.waitForTimeout(120);
    const resting = await overlayBox(page);
    for (const top of [900, 2400, 300]) {
      await page.evaluate((y) => {
        window.quillexApp!.els.canvasScroll.scrollTop = y;
      }, top);
      await page.waitForTimeout(120);
      expectBoxNear(await overlayBox(page), resting);
    }
    // The zoom stops at 180 %: from 90 % to 180 % it doubles.
    const zoomTo = async (zoom: number) => {
      await page.evaluate((value) => window.quillexApp!.setZoom(value), zoom);
      await page.waitForTimeout(500);
      return overlayBox(page);
    };
    const small = await zoomTo(0.9);
    expect(small.width).toBeCloseTo(resting.width * 0.9, 0);
    const zoomed = await zoomTo(1.8);
    expect(zoomed.width).toBeCloseTo(small.width * 2, 0);
    expect(zoomed.height).toBeCloseTo(small.height * 2, 0);
    // Inside the visible area, and never wider than 72 % of it.
    const visible = await app<{ width: number }>(page, 'app.getVisibleCanvasRect()');
    const frame = await app<{ x: number; w: number }>(page, 'app.cameraFrame');
    expect(frame.x + frame.w).toBeLessThanOrEqual(visible.width + 1e-9);
    expect(frame.w).toBeLessThanOrEqual(0.72 * visible.width);
  });
});

describe('the device popover', () => {
  test('lists the fake devices; a change switches at once; "确定" saves the choice with the board; "取消" restores', async () => {
    const { page } = await openCameraBoard();
    await cameraOn(page);
    await page.click('#mediaDeviceBtn');
    await page.waitForFunction(() => (document.getElementById('cameraDeviceSelect') as HTMLSelectElement).options.length === 2);
    const listed = (id: string) => page.$$eval(`#${id} option`, (options) => options.map((o) => [(o as HTMLOptionElement).value, o.textContent, (o as HTMLOptionElement).selected]));
    const cameras = await listed('cameraDeviceSelect');
    expect(cameras.map(([, text, selected]) => [text, selected])).toEqual([['fake_device_0', true], ['fake_device_1', false]]);
    expect((await listed('microphoneDeviceSelect')).length).toBeGreaterThanOrEqual(2);

    await page.selectOption('#cameraDeviceSelect', cameras[1][0] as string);
    await waitForToast(page, '设备已立即切换');
    expect(await videoLabel(page)).toBe('fake_device_1');
    await waitForPicture(page);
    await page.click('#confirmMediaDeviceBtn');
    await waitForToast(page, '已确定当前摄像头和麦克风');
    expect(await page.isHidden('#mediaDevicePopover')).toBe(true);
    expect(await app(page, 'app.cameraEnabled')).toBe(true);
    await page.waitForFunction(() => document.getElementById('saveState')!.textContent === '已保存到本机');
    const chosen = await app<{ cameraId: string; microphoneId: string }>(page, 'app.state.mediaDevices');
    expect(chosen.cameraId).toBe(cameras[1][0]);

    // "取消" after two changes brings back the camera confirmed before.
    await page.click('#mediaDeviceBtn');
    await page.selectOption('#cameraDeviceSelect', cameras[0][0] as string);
    const microphones = await listed('microphoneDeviceSelect');
    await page.selectOption('#microphoneDeviceSelect', microphones.at(-1)![0] as string);
    await page.click('#cancelMediaDeviceBtn');
    await waitForToast(page, '已取消设备更改');
    expect(await videoLabel(page)).toBe('fake_device_1');
    expect(await app(page, 'app.state.mediaDevices')).toEqual(chosen);
    expect(await page.isHidden('#mediaDevicePopover')).toBe(true);

    // A press outside the popover cancels as well.
    await page.click('#mediaDeviceBtn');
    const switched = await toastCount(page, '设备已立即切换');
    await page.selectOption('#cameraDeviceSelect', cameras[0][0] as string);
    await waitForToastCount(page, '设备已立即切换', switched + 1);
    expect(await videoLabel(page)).toBe('fake_device_0');
    await page.click('#boardName');
    await waitForToastCount(page, '已取消设备更改', 2);
    expect(await videoLabel(page)).toBe('fake_device_1');
    expect(await page.isHidden('#mediaDevicePopover')).toBe(true);

    // The saved board brings its devices back after a reload.
    await page.waitForFunction(() => window.quillexApp!.saveTimer === 0 && window.quillexApp!.savesInFlight === 0);
    await page.reload();
    await page.waitForSelector('html[data-board="ready"]');
    expect(await app(page, '[app.selectedCameraId, app.selectedMicrophoneId]')).toEqual([chosen.cameraId, chosen.microphoneId]);
  });
});
