// A recording made by the browser's own MediaRecorder (a live WebM: no
// duration, Segment and Clusters of unknown size) gets its duration from
// fixWebmDuration in the page, and ffprobe reads it back.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { launchChromium, serveSources } from './browser';
import { openModulePage } from './module-page';

const ffprobeInstalled = (() => {
  try {
    execFileSync('ffprobe', ['-version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
})();

const probe = (path: string, entries: string, extra: string[] = []) =>
  execFileSync('ffprobe', ['-v', 'error', ...extra, '-show_entries', entries, '-of', 'default=nw=1:nk=1', path], {
    encoding: 'utf8',
  }).trim();

describe.skipIf(!ffprobeInstalled)('a MediaRecorder recording', () => {
  let browser: Browser;
  let server: Awaited<ReturnType<typeof serveSources>>;
  let folder = '';
  beforeAll(async () => {
    [browser, server] = await Promise.all([launchChromium(), serveSources()]);
    folder = mkdtempSync(join(tmpdir(), 'quillex-recording-'));
  });
  afterAll(async () => {
    await browser?.close();
    await server?.close();
    rmSync(folder, { recursive: true, force: true });
  });

  test('gets the duration it was recorded for and keeps every frame', async () => {
    const page = await openModulePage(browser, server.url);
    const result = await page.evaluate(async () => {
      const { fixWebmDuration } = (await window.quillexImport('/src/output/webm-duration.ts')) as
        typeof import('../src/output/webm-duration');
      // A moving picture and a tone, recorded in chunks as the record dock does.
      const canvas = document.createElement('canvas');
      canvas.width = 160;
      canvas.height = 120;
      const context = canvas.getContext('2d')!;
      let frame = 0;
      const draw = setInterval(() => {
        context.fillStyle = `hsl(${(frame * 13) % 360} 60% 50%)`;
        context.fillRect(0, 0, 160, 120);
        context.fillStyle = '#fff';
        context.fillRect((frame++ * 4) % 160, 50, 12, 12);
      }, 30);
      const stream = canvas.captureStream(30);
      const audio = new AudioContext();
      const tone = audio.createOscillator();
      const sink = audio.createMediaStreamDestination();
      tone.connect(sink);
      tone.start();
      stream.addTrack(sink.stream.getAudioTracks()[0]);
      const recorder = new MediaRecorder(stream, { mimeType: 'video/webm;codecs=vp8,opus' });
      const chunks: Blob[] = [];
      recorder.ondataavailable = (event) => chunks.push(event.data);
      const stopped = new Promise((done) => (recorder.onstop = done));
      recorder.start(250);
      const started = performance.now();
      await new Promise((done) => setTimeout(done, 2000));
      recorder.stop();
      await stopped;
      const durationMs = Math.round(performance.now() - started);
      clearInterval(draw);
      await audio.close();
      const recording = new Blob(chunks, { type: recorder.mimeType });
      const fixed = await fixWebmDuration(recording, durationMs);
      const bytes = async (blob: Blob) => Array.from(new Uint8Array(await blob.arrayBuffer()));
      return { durationMs, type: fixed.type, recorded: await bytes(recording), fixed: await bytes(fixed) };
    });
    const recorded = join(folder, 'recorded.webm');
    const fixed = join(folder, 'fixed.webm');
    writeFileSync(recorded, new Uint8Array(result.recorded));
    writeFileSync(fixed, new Uint8Array(result.fixed));

    expect(result.type).toBe('video/webm;codecs=vp8,opus');
    expect(probe(recorded, 'format=duration')).toBe('N/A');
    expect(Number(probe(fixed, 'format=duration'))).toBeCloseTo(result.durationMs / 1000, 3);
    const frames = (path: string) => probe(path, 'stream=nb_read_frames', ['-count_frames', '-select_streams', 'v']);
    expect(frames(fixed)).toBe(frames(recorded));
    expect(Number(frames(fixed))).toBeGreaterThan(20);
  });
});
