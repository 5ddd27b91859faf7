import { beforeEach, describe, expect, it, vi } from 'vitest';
import { chooseMediaRecorder } from '../src/output/recording/recorder-choice';
import { RecordingSession, nextFrameDelay, type RecordingDeps } from '../src/output/recording/recording-session';
import type { SaveAnswer } from '../src/output/save-blob';

const PROFILE = { width: 1920, height: 1080, frameRate: 30, videoBitsPerSecond: 1_000_000, audioBitsPerSecond: 128_000 };
const stream = {} as MediaStream;

describe('choosing the recorder', () => {
  it('takes the first type the platform supports and can create', () => {
    const created: MediaRecorderOptions[] = [];
    const recorder = chooseMediaRecorder(stream, ['a', 'b', 'c', 'd'], PROFILE, {
      isTypeSupported: (type) => type !== 'a',
      create: (_stream, options) => {
        created.push(options);
        if (options.mimeType === 'b') throw new Error('refused');
        return { mimeType: options.mimeType } as MediaRecorder;
      },
    });
    expect(recorder.mimeType).toBe('c');
    expect(created.map((o) => o.mimeType)).toEqual(['b', 'c']);
    expect(created[1]).toEqual({ mimeType: 'c', videoBitsPerSecond: 1_000_000, audioBitsPerSecond: 128_000 });
  });

  it('tries every type where the platform cannot say, and lets it choose when none works', () => {
    const created: MediaRecorderOptions[] = [];
    chooseMediaRecorder(stream, ['a', 'b'], PROFILE, {
      create: (_stream, options) => {
        created.push(options);
        if (options.mimeType) throw new Error('refused');
        return {} as MediaRecorder;
      },
    });
    expect(created).toEqual([
      { mimeType: 'a', videoBitsPerSecond: 1_000_000, audioBitsPerSecond: 128_000 },
      { mimeType: 'b', videoBitsPerSecond: 1_000_000, audioBitsPerSecond: 128_000 },
      { videoBitsPerSecond: 1_000_000, audioBitsPerSecond: 128_000 },
    ]);
  });
});

function fakeElement() {
  const classes = new Set<string>();
  return {
    textContent: '',
    classList: { add: (c: string) => classes.add(c), remove: (c: string) => classes.delete(c), contains: (c: string) => classes.has(c) },
    setAttribute: vi.fn(),
  } as unknown as HTMLElement;
}

function sessionWith(overrides: Partial<RecordingDeps> & { answer?: () => Promise<SaveAnswer> }) {
  const toasts: string[] = [];
  const deps: RecordingDeps = {
    controls: { recordBtn: fakeElement(), recordBtnLabel: fakeElement(), recordTime: fakeElement() },
    surface: { releaseRecordingSurface: vi.fn() } as unknown as RecordingDeps['surface'],
    meter: { stopAudioMeter: vi.fn() } as unknown as RecordingDeps['meter'],
    recorderPlatform: () => null,
    acquireMedia: async () => null,
    closeCamera: vi.fn(),
    handleMediaError: vi.fn(),
    loadVisibleTiles: async () => undefined,
    quality: () => 'standard',
    hardwareEncodingEnabled: () => true,
    convertsToMp4: () => false,
    boardName: () => '课堂',
    fixWebmDuration: vi.fn(async (blob: Blob) => new Blob([blob, 'patched'], { type: blob.type })),
    save: vi.fn(overrides.answer ?? (async () => '/videos/x.webm')),
    download: vi.fn(),
    convertToMp4: vi.fn(async (path: string) => path.replace(/\.webm$/, '.mp4')),
    showToast: (text) => toasts.push(text),
    now: () => Date.parse('2025-03-04T05:06:07Z'),
    ...overrides,
  };
  return { session: new RecordingSession(deps), deps, toasts };
}

async function finish(
  session: RecordingSession, chunks: Blob[], type = 'video/webm;codecs=vp8,opus', spool: { append: () => void; discard: () => Promise<void> } | null = null,
) {
  const track = { stop: vi.fn() };
  const recorded = { getVideoTracks: () => [track] } as unknown as MediaStream;
  await session.finishRecording({ mimeType: type } as MediaRecorder, chunks, Date.parse('2025-03-04T05:06:02Z'), recorded, spool);
  return track;
}

describe('finishing a recording', () => {
  beforeEach(() => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });

  it('patches a WebM with the measured length and saves it under the board name', async () => {
    const { session, deps, toasts } = sessionWith({});
    const track = await finish(session, [new Blob(['abc'])]);
    expect(deps.fixWebmDuration).toHaveBeenCalledWith(expect.any(Blob), 5000);
    const [blob, name, type] = vi.mocked(deps.save).mock.calls[0];
    expect(await blob.text()).toBe('abcpatched');
    expect([name, type]).toEqual(['课堂-2025-03-04T05-06-07.webm', 'video/webm;codecs=vp8,opus']);
    expect(toasts).toEqual(['录制完成，已保存到 /videos/x.webm']);
    expect(track.stop).toHaveBeenCalled();
    expect(deps.closeCamera).toHaveBeenCalled();
    expect(deps.surface.releaseRecordingSurface).toHaveBeenCalled();
  });

  it('drops the copy on disk once the recording was handled, and keeps it when saving broke off', async () => {
    const handled = { append: vi.fn(), discard: vi.fn(async () => undefined) };
    const { session } = sessionWith({ answer: async () => false });
    await finish(session, [new Blob(['abc'])], undefined, handled);
    expect(handled.discard).toHaveBeenCalledTimes(1);

    const interrupted = { append: vi.fn(), discard: vi.fn(async () => undefined) };
    const broken = sessionWith({ fixWebmDuration: vi.fn(async () => Promise.reject(new Error('out of memory'))) });
    await expect(finish(broken.session, [new Blob(['abc'])], undefined, interrupted)).rejects.toThrow('out of memory');
    expect(interrupted.discard).not.toHaveBeenCalled();
  });

  it('leaves an MP4 as it is and saves nothing when the recorder gave no data', async () => {
    const { session, deps, toasts } = sessionWith({});
    await finish(session, [new Blob(['mp4'])], 'video/mp4');
    expect(deps.fixWebmDuration).not.toHaveBeenCalled();
    expect(vi.mocked(deps.save).mock.calls[0][1]).toBe('课堂-2025-03-04T05-06-07.mp4');
    toasts.length = 0;
    await finish(session, []);
    expect(toasts).toEqual(['录制没有生成有效视频，请保持录制至少 1 秒后重试']);
    expect(deps.save).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a cancel', async () => false as const, '已取消保存视频', false],
    ['no host', async () => undefined, '录制完成，视频已保存', true],
    ['a failed write', async () => Promise.reject(new Error('disk full')), '指定目录不可用，已改用默认下载位置保存视频', true],
  ])('after %s says so and downloads only when the file would be lost', async (_case, answer, message, downloads) => {
    const { session, deps, toasts } = sessionWith({ answer });
    await finish(session, [new Blob(['abc'])]);
    expect(toasts).toEqual([message]);
    expect(vi.mocked(deps.download).mock.calls.length).toBe(downloads ? 1 : 0);
    if (downloads) expect(vi.mocked(deps.download).mock.calls[0][1]).toBe('课堂-2025-03-04T05-06-07.webm');
  });

  it('turns a saved WebM into MP4 in the host, and keeps the WebM with a message when that fails', async () => {
    const ok = sessionWith({ convertsToMp4: () => true });
    await finish(ok.session, [new Blob(['abc'])]);
    expect(ok.toasts).toEqual(['录制完成，已保存到 /videos/x.mp4']);
    expect(ok.session.converting).toBe(false);

    const failing = sessionWith({
      convertsToMp4: () => true,
      convertToMp4: async () => Promise.reject(new Error('转换 MP4 失败，已保留 WebM 文件：/videos/x.webm')),
    });
    await finish(failing.session, [new Blob(['abc'])]);
    expect(failing.toasts).toEqual(['转换 MP4 失败，已保留 WebM 文件：/videos/x.webm']);
  });
});

describe('starting', () => {
  it('refuses where the platform cannot record, leaving no recorder behind', async () => {
    const { session, toasts } = sessionWith({ acquireMedia: async () => ({}) as MediaStream });
    await session.toggleRecording();
    expect(toasts).toEqual(['当前环境不支持合成录制']);
    expect(session.mediaRecorder).toBeNull();
  });

  it('hands capture errors to the device messages', async () => {
    const refused = new DOMException('Permission denied', 'NotAllowedError');
    const { session, deps, toasts } = sessionWith({ acquireMedia: async () => Promise.reject(refused) });
    await session.toggleRecording();
    expect(deps.handleMediaError).toHaveBeenCalledWith(refused);
    expect(toasts).toEqual([]);
  });
});

describe('the frame grid', () => {
  it.each([
    [0, 0, 1000 / 30],
    [0, 10, 1000 / 30 - 10],
    // A late frame books the next slot of the grid, not a full interval from now.
    [0, 40, 2000 / 30 - 40],
    // A timer firing just before its slot still belongs to it.
    [0, 32, 2000 / 30 - 32],
    // A slot missed entirely is skipped.
    [100, 100 + 3 * (1000 / 30) + 1, 1000 / 30 - 1],
  ])('from a grid starting at %d, at %d the next frame is %d ms away', (start, now, delay) => {
    expect(nextFrameDelay(start, now)).toBeCloseTo(delay, 9);
  });
});
