import { describe, expect, it } from 'vitest';
import { fitRecordingViewport, recordingCanvasSize } from '../src/output/recording/recording-fit';
import {
  getRecordingMimeCandidates, getRecordingProfile, recordingQualityDetails,
} from '../src/output/recording/recording-profile';
import { readRecordingClock } from '../src/output/recording/recording-clock';
import { recordingFileName } from '../src/output/recording/recording-file-name';
import {
  detectHardwareEncoderFamilies, encoderStatusFromAnswer, getHardwareEncoderOptionState, hardwareEncoderPreferenceLabel,
  hardwareEncodingStatusText,
} from '../src/output/recording/hardware-encoders';
import { getRecordingSceneKey } from '../src/output/recording/recording-surface';
import { nextMeterLevel } from '../src/output/recording/audio-meter';
import { cameraCrop } from '../src/output/recording/camera-drawing';

describe('the recorded picture', () => {
  it('shows a 1200 × 700 view whole and centred in 1920 × 1080, with paper bands left and right', () => {
    const fit = fitRecordingViewport(1200, 700, 1920, 1080);
    expect(fit.scale).toBeCloseTo(1080 / 700, 10);
    expect(fit.scale).toBeCloseTo(1.542857, 5);
    expect(fit.offsetY).toBe(0);
    expect(fit.offsetX).toBeCloseTo((1920 - 1200 * fit.scale) / 2, 10);
    expect(fit.offsetX).toBeGreaterThan(0);
  });

  it.each([
    [{ width: 1200, height: 700 }, { width: 1920, height: 1080 }],
    [{ width: 800, height: 800 }, { width: 1920, height: 1080 }],
    [{ width: 700, height: 1200 }, { width: 1080, height: 1920 }],
  ])('records a view of %o into %o', (view, size) => {
    expect(recordingCanvasSize(view)).toEqual(size);
  });

  it('takes sizes below one or not numbers as one', () => {
    expect(fitRecordingViewport(0, Number.NaN, 1920, 1080)).toEqual({ scale: 1080, offsetX: (1920 - 1080) / 2, offsetY: 0 });
    expect(fitRecordingViewport('a', -5, 10, 10)).toEqual({ scale: 10, offsetX: 0, offsetY: 0 });
  });

  it('keys the scene on the view and the canvas, rounded to hundredths', () => {
    expect(getRecordingSceneKey({ x: 0.004, y: 120.126, width: 1200, height: 700.5 }, 1920, 1080)).toBe('0:120.13:1200:700.5:1920:1080');
    expect(getRecordingSceneKey({ x: 0, y: 120.131, width: 1200, height: 700 }, 1920, 1080))
      .not.toBe(getRecordingSceneKey({ x: 0, y: 120.12, width: 1200, height: 700 }, 1920, 1080));
  });

  it.each([
    // video w, h, frame w, h → crop
    [1280, 720, 300, 188, { sx: (1280 - 720 * (300 / 188)) / 2, sy: 0, sw: 720 * (300 / 188), sh: 720 }],
    [1280, 720, 188, 188, { sx: 280, sy: 0, sw: 720, sh: 720 }],
    [720, 1280, 300, 188, { sx: 0, sy: (1280 - 720 / (300 / 188)) / 2, sw: 720, sh: 720 / (300 / 188) }],
  ])('crops a %i × %i video for a %i × %i frame from the middle', (vw, vh, w, h, crop) => {
    const result = cameraCrop(vw, vh, w, h);
    for (const key of ['sx', 'sy', 'sw', 'sh'] as const) expect(result[key]).toBeCloseTo(crop[key], 6);
  });

  it('crops a video without a size as 16:9', () => {
    expect(cameraCrop(0, 0, 160, 90)).toEqual({ sx: 0, sy: 0, sw: 16, sh: 9 });
  });
});

describe('what the recorder is asked for', () => {
  it('prefers MP4, and WebM first only with the software encoder', () => {
    expect(getRecordingMimeCandidates(true)).toEqual([
      'video/mp4;codecs=avc1.42E01E,mp4a.40.2', 'video/mp4;codecs=h264,aac', 'video/mp4',
      'video/webm;codecs=vp8,opus', 'video/webm;codecs=vp9,opus', 'video/webm',
    ]);
    expect(getRecordingMimeCandidates(undefined)).toEqual(getRecordingMimeCandidates(true));
    expect(getRecordingMimeCandidates(false)).toEqual([
      'video/webm;codecs=vp8,opus', 'video/webm;codecs=vp9,opus', 'video/webm',
      'video/mp4;codecs=avc1.42E01E,mp4a.40.2', 'video/mp4;codecs=h264,aac', 'video/mp4',
    ]);
  });

  it('asks for H.264 in Matroska right after MP4 where the host turns it into MP4', () => {
    expect(getRecordingMimeCandidates(true, true).slice(2, 5)).toEqual([
      'video/mp4', 'video/x-matroska;codecs=avc1,opus', 'video/webm;codecs=vp8,opus',
    ]);
    expect(getRecordingMimeCandidates(false, true).slice(0, 3)).toEqual([
      'video/webm;codecs=vp8,opus', 'video/webm;codecs=vp9,opus', 'video/webm',
    ]);
  });

  it.each([
    ['hd', 8_000_000, '高清模式 · 1080p · 30 FPS · 视频 8000 Kbps · 音频 128 Kbps'],
    ['standard', 1_000_000, '标准模式 · 1080p · 30 FPS · 视频 1000 Kbps · 音频 128 Kbps'],
    ['ultra', 1_000_000, null],
  ])('records %s at %i bit/s', (quality, rate, details) => {
    const profile = getRecordingProfile(quality);
    expect(profile).toEqual({ width: 1920, height: 1080, frameRate: 30, videoBitsPerSecond: rate, audioBitsPerSecond: 128_000 });
    if (details) expect(recordingQualityDetails(quality as 'hd' | 'standard')).toBe(details);
  });
});

describe('the clock and the file name', () => {
  it.each([
    [0, '00:00', 'PT0S'],
    [65_400, '01:05', 'PT65S'],
    [6_000_000, '100:00', 'PT6000S'],
    [-20, '00:00', 'PT0S'],
  ])('shows %i ms as %s', (ms, text, datetime) => {
    expect(readRecordingClock(ms)).toEqual({ text, datetime });
  });

  it.each([
    ['课堂', 'video/webm;codecs=vp8,opus', '课堂-2025-03-04T05-06-07.webm'],
    ['课堂', 'video/mp4;codecs=avc1', '课堂-2025-03-04T05-06-07.mp4'],
    ['课堂', 'video/x-matroska;codecs=avc1,opus', '课堂-2025-03-04T05-06-07.mkv'],
    ['', 'video/webm', 'Velmoran白板录制-2025-03-04T05-06-07.webm'],
    ['a/b:c', 'video/webm', 'a_b_c-2025-03-04T05-06-07.webm'],
  ])('names a recording of %j (%s) %s, in UTC', (name, type, expected) => {
    // 13:06:07 in China is 05:06:07 UTC.
    expect(recordingFileName(name, new Date('2025-03-04T13:06:07+08:00'), type)).toBe(expected);
  });
});

describe('the level meter', () => {
  it('reads silence as 0 and a loud tone as full, smoothed towards it', () => {
    const silence = new Uint8Array(256).fill(128);
    expect(nextMeterLevel(silence, 0)).toBe(0);
    const loud = Uint8Array.from({ length: 256 }, (_, i) => (i % 2 ? 255 : 0));
    expect(nextMeterLevel(loud, 0)).toBeCloseTo(0.32, 10);
    let level = 0;
    for (let i = 0; i < 40; i++) level = nextMeterLevel(loud, level);
    expect(level).toBeCloseTo(1, 5);
    expect(nextMeterLevel(silence, 1)).toBeCloseTo(0.68, 10);
  });
});

describe('the preferred encoder', () => {
  it.each([
    [['NVIDIA NVENC H.264 Encoder MFT'], ['nvidia']],
    [['AMDh264Encoder', 'Intel® Quick Sync Video H.264 Encoder MFT'], ['amd', 'intel']],
    [['h264_qsv', 'h264_vaapi (VA-API)'], ['intel']],
    [['H264 Encoder MFT'], []],
  ])('finds the families of %j', (encoders, families) => {
    expect([...detectHardwareEncoderFamilies(encoders)].sort()).toEqual(families);
  });

  it('offers auto and software always, a vendor only when found, and marks the choice', () => {
    const states = getHardwareEncoderOptionState(['NVIDIA NVENC'], 'NVIDIA');
    expect(states.map((s) => [s.id, s.available, s.selected])).toEqual([
      ['auto', true, false], ['nvidia', true, true], ['amd', false, false], ['intel', false, false], ['software', true, false],
    ]);
    expect(hardwareEncoderPreferenceLabel('nope')).toBe('自动选择（独显 → 集显 → 软件）');
  });

  it.each([
    [false, { available: null, encoders: [], message: '' }, 'auto', '网页版由浏览器自动选择编码器'],
    [true, { available: true, encoders: ['A', 'B'], message: '' }, 'auto', '首选：自动选择（独显 → 集显 → 软件）；已检测到：A、B'],
    [true, { available: true, encoders: [], message: '' }, 'software', '首选：WebView2 软件编码'],
    [true, { available: false, encoders: [], message: '' }, 'software', '首选：WebView2 软件编码'],
    [true, { available: false, encoders: [], message: '无法读取硬件编码器状态' }, 'auto', '无法读取硬件编码器状态'],
    [true, { available: false, encoders: [], message: '' }, 'auto', '未检测到硬件编码器，将自动回退浏览器编码'],
    [true, { available: null, encoders: [], message: '' }, 'auto', '正在检测 Windows 硬件编码器…'],
  ])('in host %s with %o and %s says %s', (inHost, status, preference, text) => {
    expect(hardwareEncodingStatusText(inHost, status, preference)).toBe(text);
  });

  it('reads an empty host answer as unreadable', () => {
    expect(encoderStatusFromAnswer(null)).toEqual({ available: false, encoders: [], message: '无法读取硬件编码器状态' });
    expect(encoderStatusFromAnswer({ available: true, encoders: ['x'], message: 'ok' })).toEqual({ available: true, encoders: ['x'], message: 'ok' });
  });
});
