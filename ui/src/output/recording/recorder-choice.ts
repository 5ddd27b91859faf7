// Creating the media recorder: the first candidate format the platform takes,
// else whatever it picks itself with the two bitrates.
import type { RecordingProfile } from './recording-profile';

export interface RecorderPlatform {
  isTypeSupported?: (type: string) => boolean;
  create(stream: MediaStream, options: MediaRecorderOptions): MediaRecorder;
}

export function chooseMediaRecorder(
  stream: MediaStream,
  candidates: readonly string[],
  profile: RecordingProfile,
  platform: RecorderPlatform,
): MediaRecorder {
  const bitrates = { videoBitsPerSecond: profile.videoBitsPerSecond, audioBitsPerSecond: profile.audioBitsPerSecond };
  for (const mimeType of candidates) {
    // A platform that cannot say is asked by trying.
    if (platform.isTypeSupported && !platform.isTypeSupported(mimeType)) continue;
    try {
      return platform.create(stream, { ...bitrates, mimeType });
    } catch {
      // The next candidate.
    }
  }
  return platform.create(stream, bitrates);
}

export function browserRecorderPlatform(): RecorderPlatform | null {
  const Recorder = globalThis.MediaRecorder;
  if (typeof Recorder !== 'function') return null;
  return {
    isTypeSupported: typeof Recorder.isTypeSupported === 'function' ? (type) => Recorder.isTypeSupported(type) : undefined,
    create: (stream, options) => new Recorder(stream, options),
  };
}
