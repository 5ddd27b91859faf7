// What the user is told when the camera or microphone cannot be opened, by
// the name of the platform's capture error.

export const UNSUPPORTED_MEDIA_MESSAGE = '当前环境不支持摄像头和麦克风';
export const MEDIA_FALLBACK_MESSAGE = '无法启动录制设备';

/** There is no capture facility here at all (an old web-view, a page that is not a secure context). */
export class UnsupportedMediaError extends Error {
  constructor() {
    super(UNSUPPORTED_MEDIA_MESSAGE);
    this.name = 'UnsupportedMediaError';
  }
}

const MESSAGES_BY_NAME = new Map([
  ['NotAllowedError', '需要允许摄像头权限'],
  ['SecurityError', '需要允许摄像头权限'],
  ['NotFoundError', '没有检测到所选摄像头或麦克风'],
  ['DevicesNotFoundError', '没有检测到所选摄像头或麦克风'],
  ['NotReadableError', '摄像头或麦克风可能被其他程序占用'],
  ['TrackStartError', '摄像头或麦克风可能被其他程序占用'],
  ['UnsupportedMediaError', UNSUPPORTED_MEDIA_MESSAGE],
]);

/** The error's name, or "" for anything that carries none. */
export function captureErrorName(error: unknown): string {
  if (typeof error !== 'object' || error === null) return '';
  const name = (error as { name?: unknown }).name;
  return typeof name === 'string' ? name : '';
}

export function mediaErrorMessage(error: unknown): string {
  return MESSAGES_BY_NAME.get(captureErrorName(error)) ?? MEDIA_FALLBACK_MESSAGE;
}
