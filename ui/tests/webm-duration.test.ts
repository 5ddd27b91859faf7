// A finished WebM recording gets its duration through engine.wasm: the
// hand-written byte cases the native engine is held against, reading only
// headers from the Blob, keeping the recording on any failure, and real
// files from ffmpeg that ffprobe then reads a duration from.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, openAsBlob, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { WebmDurationPlanner } from '../src/ink/webm-planner';
import { fixWebmDuration } from '../src/output/webm-duration';
import { loadEngine } from './engine-load';

interface ByteCase { name: string; durationMs: number; input: string[]; output: string[] | null }
const { cases } = JSON.parse(
  readFileSync(fileURLToPath(new URL('../../engine/tests/golden/webm_duration.json', import.meta.url)), 'utf8'),
) as { cases: ByteCase[] };

/** "1A45DFA3 8F 61*3" lines: hex bytes, spaces for reading, XX*N for N times XX. */
function fromLines(lines: string[]): Uint8Array<ArrayBuffer> {
  const bytes: number[] = [];
  for (const [, hex, times] of lines.join(' ').matchAll(/([0-9A-Fa-f]{2})(?:\*(\d+))?/g)) {
    for (let i = 0; i < Number(times ?? 1); i++) bytes.push(parseInt(hex, 16));
  }
  return new Uint8Array(bytes);
}

const bytesOf = async (blob: Blob) => new Uint8Array(await blob.arrayBuffer());
const WEBM = 'video/webm;codecs=vp8,opus';

beforeAll(loadEngine);

describe('the hand-written byte cases', () => {
  test.each(cases.map((c) => [c.name, c] as const))('%s', async (_, c) => {
    const recording = new Blob([fromLines(c.input)], { type: WEBM });
    const fixed = await fixWebmDuration(recording, c.durationMs);
    if (c.output === null) {
      expect(fixed).toBe(recording);
    } else {
      expect(fixed.type).toBe(WEBM);
      expect(await bytesOf(fixed)).toEqual(fromLines(c.output));
    }
  });
});

// Elements with 8-byte sizes, as a muxer that fills sizes in later writes them.
const size8 = (n: number) => [0x01, 0, 0, ...[4, 3, 2, 1, 0].map((i) => Math.floor(n / 256 ** i) % 256)];
const UNKNOWN = [0x01, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff];
const element = (id: number[], data: Uint8Array<ArrayBuffer>, size = size8(data.length)) =>
  new Blob([new Uint8Array([...id, ...size]), data]);

/** A live recording whose frames lie in `clusters` clusters of known size of `frameBytes` each. */
async function recording(clusters: number, frameBytes: number): Promise<Blob> {
  const info = element([0x15, 0x49, 0xa9, 0x66], fromLines(['2AD7B1 83 0F4240 4D80 86 4368726F6D65']));
  const parts: Blob[] = [info];
  for (let i = 0; i < clusters; i++) parts.push(element([0x1f, 0x43, 0xb6, 0x75], new Uint8Array(frameBytes).fill(i)));
  const segment = new Uint8Array(await new Blob(parts).arrayBuffer());
  return new Blob([fromLines(['1A45DFA3 84 4282 81 77']), element([0x18, 0x53, 0x80, 0x67], segment, UNKNOWN)], { type: 'video/webm' });
}

/** Records which byte ranges of `blob` are read. */
function watchReads(blob: Blob): [number, number][] {
  const reads: [number, number][] = [];
  const slice = blob.slice.bind(blob);
  blob.slice = (start = 0, end = blob.size, type?: string) => {
    const part = slice(start, end, type);
    const read = part.arrayBuffer.bind(part);
    part.arrayBuffer = () => {
      reads.push([start, end]);
      return read();
    };
    return part;
  };
  return reads;
}

test('only headers and the segment information are read; the frames go over as slices of the recording', async () => {
  const clusters = 12;
  const blob = await recording(clusters, 400_000);
  const reads = watchReads(blob);
  const fixed = await fixWebmDuration(blob, 5000);
  expect(fixed).not.toBe(blob);
  // The first MiB holds the first clusters' headers; one small read for each later one.
  expect(reads.length).toBeLessThanOrEqual(clusters);
  expect(reads.slice(1).every(([start, end]) => end - start <= 4096)).toBe(true);

  // The same plan, made from the whole file at once.
  const whole = new WebmDurationPlanner(blob.size, 5000);
  whole.addWindow(0, await bytesOf(blob));
  const step = whole.plan();
  whole.free();
  if (step.kind !== 'ready') throw new Error(`the whole file's plan is ${step.kind}`);
  const file = await bytesOf(blob);
  const expected = new Blob(step.pieces.map((p) => ('bytes' in p ? p.bytes : file.slice(p.offset, p.offset + p.length))));
  // toEqual takes minutes over megabytes.
  expect(Buffer.compare(await bytesOf(fixed), await bytesOf(expected))).toBe(0);
});

describe('any failure keeps the recording as it was', () => {
  const live = () => new Blob([fromLines(cases[0].input)], { type: WEBM });

  test.each([NaN, 0, -5, Infinity])('a duration of %s', async (ms) => {
    const blob = live();
    expect(await fixWebmDuration(blob, ms)).toBe(blob);
  });

  test('a recording that cannot be read', async () => {
    const blob = live();
    blob.slice = () => ({ arrayBuffer: () => Promise.reject(new DOMException('gone', 'NotReadableError')) }) as Blob;
    expect(await fixWebmDuration(blob, 5000)).toBe(blob);
  });

  test('something that is no WebM at all', async () => {
    const blob = new Blob(['%PDF-1.7 not a recording'], { type: 'video/webm' });
    expect(await fixWebmDuration(blob, 5000)).toBe(blob);
  });
});

const ffmpegInstalled = (() => {
  try {
    execFileSync('ffprobe', ['-version'], { stdio: 'ignore' });
    execFileSync('ffmpeg', ['-version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
})();

describe.skipIf(!ffmpegInstalled)('a live WebM from ffmpeg', () => {
  let folder = '';
  beforeAll(() => {
    folder = mkdtempSync(join(tmpdir(), 'quillex-webm-'));
  });
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  const probedDuration = (path: string) =>
    execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'format=duration', '-of', 'default=nw=1:nk=1', path], {
      encoding: 'utf8',
    }).trim();

  test('has no duration until it is patched, then the one measured', async () => {
    const live = join(folder, 'live.webm');
    execFileSync('ffmpeg', [
      '-v', 'error', '-f', 'lavfi', '-i', 'testsrc=duration=3:size=160x120:rate=25', '-f', 'lavfi',
      '-i', 'sine=duration=3', '-c:v', 'libvpx', '-b:v', '200k', '-c:a', 'libopus', '-f', 'webm', '-live', '1', live,
    ]);
    expect(probedDuration(live)).toBe('N/A');
    // A Blob backed by the file, as a recording saved to disk is.
    const fixed = await fixWebmDuration(await openAsBlob(live, { type: 'video/webm' }), 3000);
    const patched = join(folder, 'patched.webm');
    writeFileSync(patched, await bytesOf(fixed));
    expect(Number(probedDuration(patched))).toBeCloseTo(3, 3);
    // Every frame is still there and decodes.
    const decoded = execFileSync('ffprobe', [
      '-v', 'error', '-count_frames', '-select_streams', 'v', '-show_entries', 'stream=nb_read_frames', '-of',
      'default=nw=1:nk=1', patched,
    ], { encoding: 'utf8' });
    expect(decoded.trim()).toBe('75');
  });
});
