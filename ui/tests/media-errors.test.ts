// What the user reads when the camera or microphone cannot be opened.
import { describe, expect, test } from 'vitest';
import { mediaErrorMessage } from '../src/output/camera/media-errors';

describe('capture error messages', () => {
  test.each([
    ['NotAllowedError', '需要允许摄像头权限'],
    ['SecurityError', '需要允许摄像头权限'],
    ['NotFoundError', '没有检测到所选摄像头或麦克风'],
    ['DevicesNotFoundError', '没有检测到所选摄像头或麦克风'],
    ['NotReadableError', '摄像头或麦克风可能被其他程序占用'],
    ['TrackStartError', '摄像头或麦克风可能被其他程序占用'],
    ['UnsupportedMediaError', '当前环境不支持摄像头和麦克风'],
    ['AbortError', '无法启动录制设备'],
    ['toString', '无法启动录制设备'],
  ])('%s → %s', (name, message) => {
    expect(mediaErrorMessage(Object.assign(new Error('x'), { name }))).toBe(message);
  });

  test.each([null, undefined, 'NotAllowedError', 42, {}])('%s without a name → 无法启动录制设备', (error) => {
    expect(mediaErrorMessage(error)).toBe('无法启动录制设备');
  });
});
