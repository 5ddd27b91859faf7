// The page's side of the MP4 conversion: progress of this recording only,
// and no more of it once the host has answered.
import { beforeEach, describe, expect, test, vi } from 'vitest';

const fake = vi.hoisted(() => ({
  calls: [] as { operation: string; args?: object }[],
  listeners: new Map<string, ((payload: unknown) => void)[]>(),
  settle: undefined as undefined | { resolve: (value: unknown) => void; reject: (error: Error) => void },
}));

vi.mock('../src/host/bridge', () => ({
  callHost: (operation: string, args?: object) => {
    fake.calls.push({ operation, args });
    return new Promise((resolve, reject) => (fake.settle = { resolve, reject }));
  },
  onHostEvent: (name: string, handler: (payload: unknown) => void) => {
    const handlers = fake.listeners.get(name) ?? [];
    fake.listeners.set(name, [...handlers, handler]);
    return () => fake.listeners.set(name, (fake.listeners.get(name) ?? []).filter((h) => h !== handler));
  },
}));

import {
  RECORDING_CONVERSION_PROGRESS_EVENT,
  conversionProgress,
  convertRecordingToMp4,
} from '../src/host/recording-conversion';

const source = 'D:\\Videos\\课堂-2025-03-04T05-06-07.webm';

function hostSends(payload: unknown) {
  for (const handler of fake.listeners.get(RECORDING_CONVERSION_PROGRESS_EVENT) ?? []) handler(payload);
}

beforeEach(() => {
  fake.calls = [];
  fake.listeners.clear();
  fake.settle = undefined;
});

describe('convertRecordingToMp4', () => {
  test('asks the host and hears the progress of its own recording until the answer', async () => {
    const heard: number[] = [];
    const converted = convertRecordingToMp4(source, 'nvidia', (fraction) => heard.push(fraction));
    expect(fake.calls).toEqual([{ operation: 'convert_recording_to_mp4', args: { path: source, encoderPreference: 'nvidia' } }]);

    hostSends({ path: source, progress: 0.25 });
    hostSends({ path: 'D:\\Videos\\other.webm', progress: 0.9 });
    hostSends({ path: source, progress: 1 });
    const answer = { path: 'D:\\Videos\\课堂-2025-03-04T05-06-07.mp4', mode: 'transcode', encoder: 'h264_mf', seconds: 42 };
    fake.settle!.resolve(answer);
    await expect(converted).resolves.toEqual(answer);

    hostSends({ path: source, progress: 0.5 });
    expect(heard).toEqual([0.25, 1]);
    expect(fake.listeners.get(RECORDING_CONVERSION_PROGRESS_EVENT)).toEqual([]);
  });

  test('passes the host failure on and stops listening', async () => {
    const onProgress = vi.fn();
    const converted = convertRecordingToMp4(source, 'auto', onProgress);
    fake.settle!.reject(new Error('转换 MP4 失败，已保留 WebM 文件：录制文件中没有视频'));
    await expect(converted).rejects.toThrow('转换 MP4 失败，已保留 WebM 文件：录制文件中没有视频');

    hostSends({ path: source, progress: 0.5 });
    expect(onProgress).not.toHaveBeenCalled();
  });
});

describe('conversionProgress', () => {
  test.each([
    [{ path: source, progress: 0.4 }, 0.4],
    [{ path: source, progress: 1.2 }, 1],
    [{ path: source, progress: -0.1 }, 0],
    [{ path: source, progress: NaN }, undefined],
    [{ path: source, progress: '0.4' }, undefined],
    [{ path: source.toUpperCase(), progress: 0.4 }, undefined],
    [{ progress: 0.4 }, undefined],
    [null, undefined],
    ['0.4', undefined],
  ])('%o gives %s', (payload, expected) => {
    expect(conversionProgress(source, payload)).toBe(expected);
  });
});
