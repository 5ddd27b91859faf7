// A recording's file name: the board's name and the UTC time it ended, so
// names sort by time and never clash within a board.
import { sanitizeFilename } from '../sanitize-filename';

export const DEFAULT_RECORDING_NAME = 'Velmoran白板录制';

export function recordingTimestamp(date: Date): string {
  return date.toISOString().slice(0, 19).replace(/:/g, '-');
}

/** The extension of a recording of `type`. H.264 in Matroska (recorded for the host to turn into MP4) is no WebM file. */
export function recordingExtension(type: string): 'mp4' | 'mkv' | 'webm' {
  return type.includes('mp4') ? 'mp4' : type.includes('matroska') ? 'mkv' : 'webm';
}

export function recordingFileName(boardName: unknown, date: Date, type: string): string {
  const name = typeof boardName === 'string' && boardName.trim() !== '' ? boardName : DEFAULT_RECORDING_NAME;
  return `${sanitizeFilename(name)}-${recordingTimestamp(date)}.${recordingExtension(type)}`;
}
