// The camera in a recording, read back from the file: switched on in the
// middle of a recording without cutting the recorded sound, mirrored like the
// preview, cropped to its frame, in the shape chosen on screen. The test
// camera shows a still picture, red on its left half and blue on its right,
// so the mirroring shows as blue on the left.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { FAKE_MEDIA_ARGS } from './browser';
import { captureToasts, readApp, toasts, useBoardSession } from './board-session';
import { downloadedBytes, pixelAt, type Rgb } from './export-session';
import { frameAt, pictureTimes, probeVideo } from './video-probe';

const folder = mkdtempSync(join(tmpdir(), 'quillex-recording-camera-'));
const still = join(folder, 'red-blue.y4m');
execFileSync('ffmpeg', [
  '-v', 'error', '-f', 'lavfi', '-i', 'color=c=red:s=320x360:d=1,format=yuv420p[l];color=c=blue:s=320x360:d=1,format=yuv420p[r];[l][r]hstack',
  '-r', '10', '-pix_fmt', 'yuv420p', '-y', still,
], { stdio: 'ignore' });

const session = useBoardSession({ browserArgs: [...FAKE_MEDIA_ARGS, `--use-file-for-fake-video-capture=${still}`] });

type Rect = { x: number; y: number; width: number; height: number };

/** The camera frame's box in a recorded 1920 × 1080 picture of the view as it is now. */
const cameraInRecording = (page: Page) =>
  page.evaluate(() => {
    const app = window.quillexApp!;
    const view = app.getVisibleCanvasRect();
    const fit = app.fitRecordingViewport(view.width, view.height, 1920, 1080);
    const frame = app.cameraFrame;
    return { x: fit.offsetX + (frame.x ?? 0) * fit.scale, y: fit.offsetY + frame.y * fit.scale, width: frame.w * fit.scale, height: frame.h * fit.scale };
  }) as Promise<Rect>;

const isRed = ([r, g, b]: Rgb) => r > 180 && g < 90 && b < 90;
const isBlue = ([r, g, b]: Rgb) => b > 180 && r < 90 && g < 90;
const isPaper = ([r, g, b]: Rgb) => r > 230 && g > 230 && b > 230;

async function cameraOn(page: Page): Promise<void> {
  await page.click('#cameraBtn');
  await page.waitForFunction(() => {
    const video = document.getElementById('cameraPreview') as HTMLVideoElement;
    return !document.getElementById('cameraOverlay')!.hidden && video.readyState >= 2 && video.videoWidth > 0;
  });
}

describe('the camera in a recording', () => {
  it('joins a running recording without cutting its sound, mirrored and in the shape on screen', async () => {
    const { page } = await session.openBoard(undefined, { permissions: ['camera', 'microphone'] });
    await captureToasts(page);
    await page.click('#recordDockBtn');
    await page.click('#recordBtn');
    await page.waitForFunction(() => window.quillexApp!.mediaRecorder?.state === 'recording');
    const startedAt = Date.now();
    const microphone = await page.evaluateHandle(() => window.quillexApp!.recordingOutputStream!.getAudioTracks()[0]);
    await page.waitForTimeout(800);

    await cameraOn(page);
    const cameraFrom = (Date.now() - startedAt) / 1000;
    expect(await microphone.evaluate((track) => [track.readyState, track.enabled])).toEqual(['live', true]);
    // During the recording the camera stays, and the devices cannot change.
    await page.click('#cameraCloseBtn');
    await page.click('#mediaDeviceBtn');
    expect(await toasts(page)).toEqual(
      expect.arrayContaining(['请先停止录制', '录制中不能切换设备，请先停止录制']),
    );
    expect(await page.isVisible('#cameraOverlay')).toBe(true);
    const rectBox = await cameraInRecording(page);
    await page.waitForTimeout(900);

    await page.click('[data-camera-shape="circle"]');
    const circleFrom = (Date.now() - startedAt) / 1000;
    const circleBox = await cameraInRecording(page);
    await page.waitForTimeout(900);

    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 30_000 }), page.click('#recordBtn')]);
    const path = join(folder, download.suggestedFilename());
    writeFileSync(path, await downloadedBytes(download));
    // The recording's end releases camera and microphone.
    expect(await microphone.evaluate((track) => track.readyState)).toBe('ended');
    expect(await page.isHidden('#cameraOverlay')).toBe(true);
    expect(await readApp(page, 'app.mediaStream')).toBeNull();

    const facts = await probeVideo(path);
    expect(facts.audio).not.toBeNull();
    const times = await pictureTimes(path);
    const before = await frameAt(path, times.find((t) => t > 0.2 && t < cameraFrom - 0.2) ?? times[0]);
    const rect = await frameAt(path, times.filter((t) => t > cameraFrom + 0.3 && t < circleFrom - 0.1).at(-1)!);
    const circle = await frameAt(path, times.at(-1)!);

    const sample = (png: typeof rect, box: Rect, fx: number, fy: number) => pixelAt(png, box.x + box.width * fx, box.y + box.height * fy);
    // Before the camera came on its place shows paper.
    expect(isPaper(sample(before, rectBox, 0.5, 0.5))).toBe(true);
    // Mirrored: the source's right half (blue) on the left.
    expect(isBlue(sample(rect, rectBox, 0.25, 0.5))).toBe(true);
    expect(isRed(sample(rect, rectBox, 0.75, 0.5))).toBe(true);
    // A rectangle fills its corners; a circle leaves them to the paper.
    expect(isBlue(sample(rect, rectBox, 0.03, 0.05))).toBe(true);
    expect(circleBox.width).toBeCloseTo(circleBox.height, 0);
    expect(isPaper(sample(circle, circleBox, 0.03, 0.03))).toBe(true);
    expect(isBlue(sample(circle, circleBox, 0.3, 0.5))).toBe(true);
    expect(isRed(sample(circle, circleBox, 0.7, 0.5))).toBe(true);
  });
});
