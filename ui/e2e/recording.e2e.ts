// Recording as a user does it: the dock's record button, a pen writing on the
// board meanwhile, the stop, and the file the browser is handed, read back
// with ffprobe and ffmpeg as a player would.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { FAKE_MEDIA_ARGS } from './browser';
import { captureToasts, readApp, toasts, useBoardSession, type Board } from './board-session';
import { downloadedBytes } from './export-session';
import { countDark, frameAt, pictureTimes, probeVideo } from './video-probe';

const session = useBoardSession({ browserArgs: FAKE_MEDIA_ARGS });
const folder = mkdtempSync(join(tmpdir(), 'quillex-recording-'));

type Rect = { x: number; y: number; width: number; height: number };

async function startRecording(page: Page): Promise<number> {
  await page.click('#recordDockBtn');
  await page.click('#recordBtn');
  await page.waitForFunction(() => window.quillexApp!.mediaRecorder?.state === 'recording');
  return Date.now();
}

/** Stops and saves the download; answers the file's path, name and the wall-clock length. */
async function stopRecording(page: Page, startedAt: number) {
  const [download] = await Promise.all([page.waitForEvent('download', { timeout: 30_000 }), page.click('#recordBtn')]);
  const seconds = (Date.now() - startedAt) / 1000;
  const name = download.suggestedFilename();
  const path = join(folder, name);
  writeFileSync(path, await downloadedBytes(download));
  await page.waitForFunction(() => window.quillexApp!.mediaRecorder === null);
  return { path, name, seconds };
}

/** A wave written with the pen across the screen rectangle `area`. */
async function writeWave(board: Board, area: Rect): Promise<void> {
  const points = Array.from({ length: 36 }, (_, i) => ({
    x: area.x + (area.width * i) / 35,
    y: area.y + area.height / 2 + (Math.sin(i / 3) * area.height) / 2,
    force: 0.6,
    tiltX: 20,
  }));
  await board.input.stroke(points, { pointerType: 'pen' });
}

/** The last stroke's box in page units. */
async function lastStrokeBox(page: Page): Promise<Rect> {
  return page.evaluate(() => {
    const strokes = window.quillexApp!.page.strokes;
    const points = strokes[strokes.length - 1].points;
    const xs = points.map((p) => p.x);
    const ys = points.map((p) => p.y);
    const x = Math.min(...xs);
    const y = Math.min(...ys);
    return { x, y, width: Math.max(...xs) - x, height: Math.max(...ys) - y };
  });
}

/** Where a box of the page lands in the recorded picture of the view as it is now. */
async function inRecording(page: Page, box: Rect, video: { width: number; height: number }): Promise<Rect> {
  return page.evaluate(
    ([box, w, h]) => {
      const app = window.quillexApp!;
      const view = app.getVisibleCanvasRect();
      const fit = app.fitRecordingViewport(view.width, view.height, w, h);
      const x = fit.offsetX + (box.x - view.x) * fit.scale;
      const y = fit.offsetY + (box.y - view.y) * fit.scale;
      return { x: Math.floor(x) - 4, y: Math.floor(y) - 4, width: Math.ceil(box.width * fit.scale) + 8, height: Math.ceil(box.height * fit.scale) + 8 };
    },
    [box, video.width, video.height] as const,
  );
}

const SOFTWARE_ENCODER = JSON.stringify({ hardwareEncoderPreference: 'software', hardwareEncodingEnabled: false });

describe('recording the board', () => {
  it('records the view, the ink written meanwhile and the microphone into a WebM that knows its length', async () => {
    const board = await session.openBoard(SOFTWARE_ENCODER);
    const { page } = board;
    await captureToasts(page);
    await writeWave(board, { x: board.box.x + 120, y: board.box.y + 120, width: 260, height: 80 });
    const before = await lastStrokeBox(page);

    const startedAt = await startRecording(page);
    await expect.poll(() => page.textContent('#recordBtnLabel')).toBe('停止录制');
    await expect.poll(() => page.getAttribute('#recordTime', 'datetime'), { timeout: 5000 }).toBe('PT1S');
    expect(await page.textContent('#recordTime')).toBe('00:01');
    // The test microphone beeps: the meter moves.
    await expect.poll(() => page.textContent('#recordLevelValue'), { timeout: 5000 }).not.toBe('0%');
    await writeWave(board, { x: board.box.x + 620, y: board.box.y + 360, width: 300, height: 120 });
    const during = await lastStrokeBox(page);
    const writtenAt = (Date.now() - startedAt) / 1000;
    await page.waitForTimeout(Math.max(0, 3200 - (Date.now() - startedAt)));
    const { path, name, seconds } = await stopRecording(page, startedAt);

    expect(name).toMatch(/^未命名手稿-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.webm$/);
    expect(await toasts(page)).toEqual([
      '正在连接摄像头和麦克风…', '正在录制当前可见画布、人像和语音', '正在生成可拖动进度的视频…', '录制完成，视频已保存',
    ]);
    expect(await page.textContent('#recordBtnLabel')).toBe('开始录制');
    expect(await page.isHidden('#recordLevel')).toBe(true);
    expect(await readApp(page, 'app.compositeCanvas === null && app.recordingSceneCanvas === null')).toBe(true);

    const facts = await probeVideo(path);
    expect(facts.formatName).toContain('webm');
    expect(facts.video).toMatchObject({ width: 1920, height: 1080 });
    expect(facts.audio?.codec).toBe('opus');
    expect(Math.abs(facts.duration - seconds) / seconds).toBeLessThan(0.1);

    const video = { width: 1920, height: 1080 };
    const first = await inRecording(page, before, video);
    const second = await inRecording(page, during, video);
    const times = await pictureTimes(path);
    expect(times[0]).toBeLessThan(writtenAt);
    const early = await frameAt(path, times[0]);
    const late = await frameAt(path, times.at(-1)!);
    expect(countDark(early, first)).toBeGreaterThan(150);
    expect(countDark(early, second)).toBeLessThan(20);
    expect(countDark(late, first)).toBeGreaterThan(150);
    expect(countDark(late, second)).toBeGreaterThan(150);
    // A seek into the middle lands on a picture.
    expect((await frameAt(path, facts.duration / 2, { seek: true })).width).toBe(1920);
    // The paper around the ink stays paper.
    expect(countDark(late, { x: 1300, y: 700, width: 500, height: 300 })).toBe(0);
  });

  it('prefers MP4 where the browser records it, and follows the view into portrait and while scrolling', async () => {
    const board = await session.openBoard();
    const { page } = board;
    await page.setViewportSize({ width: 820, height: 1300 });
    await page.waitForFunction(() => {
      const view = window.quillexApp!.getVisibleCanvasRect();
      return view.height > view.width;
    });
    const mp4 = await page.evaluate(() => MediaRecorder.isTypeSupported('video/mp4'));
    const startedAt = await startRecording(page);
    expect(await readApp(page, '[app.compositeCanvas.width, app.compositeCanvas.height]')).toEqual([1080, 1920]);
    await page.evaluate(() => {
      window.quillexApp!.scrollArea().scrollTop = 900;
    });
    await page.waitForTimeout(300);
    const box = (await page.locator('#liveCanvas').boundingBox())!;
    await writeWave({ ...board, box }, { x: box.x + 150, y: box.y + 300, width: 300, height: 100 });
    const written = await lastStrokeBox(page);
    await page.waitForTimeout(Math.max(0, 2500 - (Date.now() - startedAt)));
    const { path, name } = await stopRecording(page, startedAt);

    expect(name.endsWith(mp4 ? '.mp4' : '.webm')).toBe(true);
    const facts = await probeVideo(path);
    expect(facts.video).toMatchObject({ width: 1080, height: 1920 });
    expect(facts.duration).toBeGreaterThan(1.5);
    const late = await frameAt(path, (await pictureTimes(path)).at(-1)!);
    expect(countDark(late, await inRecording(page, written, { width: 1080, height: 1920 }))).toBeGreaterThan(150);
  });

  it('keeps what was recorded when the microphone is unplugged', async () => {
    const board = await session.openBoard(SOFTWARE_ENCODER);
    const { page } = board;
    await captureToasts(page);
    await startRecording(page);
    await page.waitForTimeout(1500);
    const [download] = await Promise.all([
      page.waitForEvent('download', { timeout: 30_000 }),
      // What the platform does to the track of a microphone that went away.
      page.evaluate(() => window.quillexApp!.recordingOutputStream!.getAudioTracks()[0].dispatchEvent(new Event('ended'))),
    ]);
    const path = join(folder, `unplugged-${download.suggestedFilename()}`);
    writeFileSync(path, await downloadedBytes(download));
    expect(await toasts(page)).toContain('麦克风已断开，录制已停止，正在保存已录制的内容');
    expect((await toasts(page)).at(-1)).toBe('录制完成，视频已保存');
    expect((await probeVideo(path)).duration).toBeGreaterThan(1);
  });

  it('keeps the recording quality chosen in the settings across a reload; the encoder choice belongs to the desktop', async () => {
    const { page } = await session.openBoard();
    await page.click('#settingsBtn');
    expect(await page.isHidden('#hardwareEncodingSettings')).toBe(true);
    expect(await page.textContent('#recordingQualityDetails')).toBe('标准模式 · 1080p · 30 FPS · 视频 1000 Kbps · 音频 128 Kbps');
    await page.selectOption('#recordingQualitySelect', 'hd');
    expect(await page.textContent('#recordingQualityDetails')).toBe('高清模式 · 1080p · 30 FPS · 视频 8000 Kbps · 音频 128 Kbps');
    await page.reload();
    await page.waitForSelector('html[data-board="ready"]');
    expect(await page.inputValue('#recordingQualitySelect')).toBe('hd');
    expect(await readApp(page, 'app.getRecordingProfile().videoBitsPerSecond')).toBe(8_000_000);
    expect(await page.textContent('#hardwareEncodingStatus')).toBe('网页版由浏览器自动选择编码器');
  });
});
