// Acquiring the camera and microphone against a fake capture facility: what
// is asked for, reuse of an open stream, a device that has gone away, the
// latest acquisition or close winning a race, the camera added during a
// recording.
import { describe, expect, test } from 'vitest';
import { MediaCapture, captureConstraints } from '../src/output/camera/media-capture';
import { UnsupportedMediaError } from '../src/output/camera/media-errors';
import { CaptureRecorder, FakeCapturePlatform, asFake } from './fake-media';

function setUp(chosen = { cameraId: '', microphoneId: '' }) {
  const platform = new FakeCapturePlatform();
  const page = new CaptureRecorder(platform);
  const capture = new MediaCapture(page);
  capture.useDevices(chosen);
  return { platform, page, capture };
}

const devicesOf = (stream: MediaStream | null) => asFake(stream)!.getTracks().map((track) => `${track.kind}:${track.deviceId}`);

describe('what is asked for', () => {
  test('the chosen devices exactly, else the front camera and the default microphone', () => {
    expect(captureConstraints({ camera: true, audio: true, cameraId: 'cam-2', microphoneId: 'mic-2' })).toEqual({
      video: { width: { ideal: 1280 }, height: { ideal: 720 }, deviceId: { exact: 'cam-2' } },
      audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true, deviceId: { exact: 'mic-2' } },
    });
    expect(captureConstraints({ camera: true, audio: false, cameraId: '', microphoneId: 'mic-2' })).toEqual({
      video: { width: { ideal: 1280 }, height: { ideal: 720 }, facingMode: 'user' },
      audio: false,
    });
    expect(captureConstraints({ camera: false, audio: true, cameraId: 'cam-2', microphoneId: '' })).toEqual({
      video: false,
      audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true },
    });
  });
});

describe('acquiring', () => {
  test('the camera alone: the opened camera becomes the board choice, the microphone choice stays', async () => {
    const { capture, page } = setUp({ cameraId: '', microphoneId: 'mic-2' });
    const stream = await capture.ensureMedia(false, { audio: false, showPreview: true });
    expect(devicesOf(stream)).toEqual(['video:cam-1']);
    expect(page.stored).toEqual([{ cameraId: 'cam-1', microphoneId: 'mic-2' }]);
    expect(page.toasts).toEqual(['正在连接摄像头…']);
    expect(page.previews).toEqual([true]);
  });

  test('an open stream is reused: closing only switches tracks off, so switching on again asks nothing', async () => {
    const { capture, platform } = setUp();
    const stream = await capture.ensureMedia(false, { audio: true, showPreview: true });
    capture.release(false);
    expect(asFake(stream)!.getTracks().map((t) => [t.readyState, t.enabled])).toEqual([['live', false], ['live', false]]);
    expect(await capture.ensureMedia(false, { audio: false, showPreview: true })).toBe(stream);
    expect(asFake(stream)!.getTracks().map((t) => [t.kind, t.enabled])).toEqual([['video', true], ['audio', false]]);
    expect(platform.constraints).toHaveLength(1);
  });

  test('a stream lacking what is wanted, or a forced one, is replaced and the old one stopped', async () => {
    const { capture, platform } = setUp();
    const cameraOnly = await capture.ensureMedia(false, { audio: false, showPreview: true });
    const both = await capture.ensureMedia(false, { audio: true, showPreview: true });
    expect(asFake(cameraOnly)!.active).toBe(false);
    const forced = await capture.ensureMedia(true, { audio: true, showPreview: true });
    expect(forced).not.toBe(both);
    expect(asFake(both)!.active).toBe(false);
    expect(platform.constraints).toHaveLength(3);
  });

  test('an unplugged chosen camera falls back to the defaults silently, and the board remembers them', async () => {
    const { capture, page, platform } = setUp({ cameraId: 'cam-gone', microphoneId: 'mic-2' });
    const stream = await capture.ensureMedia(false, { audio: true, showPreview: true });
    expect(devicesOf(stream)).toEqual(['video:cam-1', 'audio:mic-1']);
    expect(page.stored.at(-1)).toEqual({ cameraId: 'cam-1', microphoneId: 'mic-1' });
    expect(platform.constraints[1]).toEqual(captureConstraints({ camera: true, audio: true, cameraId: '', microphoneId: '' }));
  });

  test.each([
    ['a refusal, even with a device chosen', 'NotAllowedError', { cameraId: 'cam-2', microphoneId: '' }],
    ['a missing device with none chosen', 'NotFoundError', { cameraId: '', microphoneId: '' }],
  ])('%s is not retried and reaches the caller', async (_name, failure, chosen) => {
    const { capture, platform } = setUp(chosen);
    platform.failWith = failure;
    await expect(capture.ensureMedia()).rejects.toMatchObject({ name: failure });
    expect(platform.constraints).toHaveLength(1);
    expect(capture.selectedDevices).toEqual(chosen);
  });

  test('without a capture facility it fails with its own message', async () => {
    const capture = new MediaCapture(new CaptureRecorder(null));
    const failure = capture.ensureMedia();
    await expect(failure).rejects.toBeInstanceOf(UnsupportedMediaError);
    await expect(failure).rejects.toThrow('当前环境不支持摄像头和麦克风');
  });
});

describe('races', () => {
  test('an acquisition answered after a newer one stops its own stream; the newer one stays', async () => {
    const { capture, platform } = setUp();
    platform.held = true;
    const older = capture.ensureMedia(false, { audio: false, showPreview: true });
    const newer = capture.ensureMedia(true, { audio: true, showPreview: true });
    platform.answer(1);
    const kept = await newer;
    platform.answer(0);
    expect(await older).toBeNull();
    expect(platform.streams[1].active).toBe(false);
    expect(capture.mediaStream).toBe(kept);
    expect(asFake(kept)!.active).toBe(true);
  });

  test('switching the camera on while it is being closed ends with the camera off', async () => {
    const { capture, platform, page } = setUp();
    platform.held = true;
    const opening = capture.ensureMedia(false, { audio: false, showPreview: true });
    capture.release(false);
    platform.answerAll();
    expect(await opening).toBeNull();
    expect(capture.mediaStream).toBeNull();
    expect(platform.streams.every((stream) => !stream.active)).toBe(true);
    expect(page.previews).toEqual([]);
  });
});

describe('during a recording', () => {
  test('the camera joins the recorded microphone without stopping or muting it', async () => {
    const { capture, page, platform } = setUp({ cameraId: 'cam-2', microphoneId: '' });
    const recorded = await capture.ensureMedia(false, { audio: true, showPreview: false });
    const microphone = asFake(recorded)!.getAudioTracks()[0];
    page.recording = true;
    const withCamera = await capture.ensureMedia(false, { audio: false, showPreview: true });
    expect(withCamera).not.toBe(recorded);
    expect(devicesOf(withCamera)).toEqual(['video:cam-2', 'audio:mic-1']);
    expect(asFake(withCamera)!.getAudioTracks()[0]).toBe(microphone);
    expect([microphone.readyState, microphone.enabled]).toEqual(['live', true]);
    expect(platform.constraints.at(-1)).toMatchObject({ audio: false });
    // Showing the camera again with its track at hand leaves the microphone on too.
    expect(await capture.ensureMedia(false, { audio: false, showPreview: true })).toBe(withCamera);
    expect(capture.liveAudioTracks()).toEqual([microphone]);
    expect(microphone.enabled).toBe(true);
  });

  test('a forced close stops everything, the microphone included', async () => {
    const { capture } = setUp();
    const stream = await capture.ensureMedia(false, { audio: true, showPreview: true });
    capture.release(true);
    expect(asFake(stream)!.active).toBe(false);
    expect(capture.mediaStream).toBeNull();
    expect(capture.liveAudioTracks()).toEqual([]);
  });

  test('a camera answered after the recording ended and closed everything is dropped', async () => {
    const { capture, page, platform } = setUp();
    await capture.ensureMedia(false, { audio: true, showPreview: false });
    page.recording = true;
    platform.held = true;
    const adding = capture.ensureMedia(false, { audio: false, showPreview: true });
    capture.release(true);
    platform.answerAll();
    expect(await adding).toBeNull();
    expect(platform.streams.every((stream) => !stream.active)).toBe(true);
  });
});
