// What the recorder is asked for: the picture size and rate, the bitrates of
// the two quality settings, and the container formats in order of preference.

export interface RecordingProfile {
  width: number;
  height: number;
  frameRate: number;
  videoBitsPerSecond: number;
  audioBitsPerSecond: number;
}

export type RecordingQuality = 'standard' | 'hd';

export const DEFAULT_RECORDING_PROFILE: Readonly<RecordingProfile> = Object.freeze({
  width: 1920,
  height: 1080,
  frameRate: 30,
  videoBitsPerSecond: 8_000_000,
  audioBitsPerSecond: 128_000,
});

export const RECORDING_QUALITY_BITRATES: Readonly<Record<RecordingQuality, number>> = Object.freeze({
  standard: 1_000_000,
  hd: 8_000_000,
});

const MP4_CANDIDATES = ['video/mp4;codecs=avc1.42E01E,mp4a.40.2', 'video/mp4;codecs=h264,aac', 'video/mp4'];
const WEBM_CANDIDATES = ['video/webm;codecs=vp8,opus', 'video/webm;codecs=vp9,opus', 'video/webm'];

export const RECORDING_MIME_CANDIDATES: readonly string[] = Object.freeze([...MP4_CANDIDATES, ...WEBM_CANDIDATES]);

/**
 * H.264 in Matroska: the desktop host's web-view records no MP4, but where it
 * can encode H.264 the host turns this into an MP4 without re-encoding.
 */
export const MATROSKA_H264_CANDIDATE = 'video/x-matroska;codecs=avc1,opus';

export const FRAME_INTERVAL_MS = 1000 / 30;
export const CLOCK_INTERVAL_MS = 500;

export function getRecordingProfile(quality: unknown): RecordingProfile {
  const rate = quality === 'hd' ? RECORDING_QUALITY_BITRATES.hd : RECORDING_QUALITY_BITRATES.standard;
  return { ...DEFAULT_RECORDING_PROFILE, videoBitsPerSecond: rate };
}

/**
 * MP4 first unless hardware encoding is switched off (the software encoder
 * then records WebM). `hostConvertsToMp4` adds H.264 in Matroska right after
 * the MP4 types, for the host to remux.
 */
export function getRecordingMimeCandidates(hardwareEncodingEnabled: unknown, hostConvertsToMp4 = false): string[] {
  const mp4 = hostConvertsToMp4 ? [...MP4_CANDIDATES, MATROSKA_H264_CANDIDATE] : MP4_CANDIDATES;
  return hardwareEncodingEnabled === false ? [...WEBM_CANDIDATES, ...mp4] : [...mp4, ...WEBM_CANDIDATES];
}

/** The settings line under the quality choice. */
export function recordingQualityDetails(quality: RecordingQuality): string {
  const kbps = Math.round(getRecordingProfile(quality).videoBitsPerSecond / 1000);
  const name = quality === 'hd' ? '高清模式' : '标准模式';
  return `${name} · 1080p · 30 FPS · 视频 ${kbps} Kbps · 音频 128 Kbps`;
}
