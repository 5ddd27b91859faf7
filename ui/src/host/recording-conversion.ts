// Turning a saved WebM recording into MP4 through the desktop host, for users
// who want MP4 while the web-view's recorder writes WebM only. The host
// converts on a thread of its own and removes the WebM once the MP4 is in
// place; a failure keeps the WebM, and its text says so.
import { callHost, onHostEvent } from './bridge';

export const RECORDING_CONVERSION_PROGRESS_EVENT = 'recording-conversion-progress';

/** The host's answer once the MP4 is written. */
export interface Mp4Conversion {
  /** The MP4 beside the recording: its base name, or "name-1.mp4" when that was taken. */
  path: string;
  /** "remux" when the H.264 video was copied as it was, "transcode" when it was encoded again. */
  mode: 'remux' | 'transcode';
  /** The video encoder used ("libx264", "h264_vaapi", …), "copy" when remuxed. */
  encoder: string;
  /** How long the conversion took. */
  seconds: number;
}

/**
 * Converts the recording at the absolute `path` (.webm or .mkv). While it
 * runs, `onProgress` hears fractions from 0 to 1 (at most about ten a
 * second). Rejects with the host's text, e.g. "转换 MP4 失败，已保留 WebM 文件：…".
 */
export function convertRecordingToMp4(
  path: string,
  encoderPreference: string,
  onProgress?: (fraction: number) => void,
): Promise<Mp4Conversion> {
  const stopListening = onProgress
    ? onHostEvent(RECORDING_CONVERSION_PROGRESS_EVENT, (payload) => {
        const fraction = conversionProgress(path, payload);
        if (fraction !== undefined) onProgress(fraction);
      })
    : () => {};
  return callHost<Mp4Conversion>('convert_recording_to_mp4', { path, encoderPreference }).finally(stopListening);
}

/**
 * The fraction a progress event reports for the recording at `path`, or
 * undefined when the event is about another conversion or malformed.
 */
export function conversionProgress(path: string, payload: unknown): number | undefined {
  if (typeof payload !== 'object' || payload === null) return undefined;
  const event = payload as { path?: unknown; progress?: unknown };
  if (event.path !== path || typeof event.progress !== 'number' || !Number.isFinite(event.progress)) return undefined;
  return Math.min(1, Math.max(0, event.progress));
}
