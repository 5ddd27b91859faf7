// Recording the board while writing on it, where users do it: the desktop
// host under Xvfb (the file saved into a chosen folder) and headless Chromium
// (the file handed to the download), both with Chromium's test camera and
// microphone. For an empty board, the generated lesson page (2,000 pen
// strokes over 10 pictures, three frames high) and, where the board can
// switch the camera on, that page with the camera: the time each composite
// frame takes, the frames the frame loop painted and the pictures in the
// saved video against 30 per second, and the longest task and frame gap on
// the page's thread, while a pen writes stroke after stroke the whole time.
// Prints figures; nothing passes or fails on them.
//
// Run from the repository root: make bench-recording (builds the host first).
// QUILLEX_RECORDING_SECONDS shortens a trial run (60 by default).
import { mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { FAKE_MEDIA_ARGS } from '../e2e/browser';
import { pictureTimes, probeVideo } from '../e2e/video-probe';
import { bundleProbes, median, quantile } from './bench-kit';
import { forEachPlace, withTarget, type BoardTarget } from './board-targets';
import type { RecordingRun } from './recording-probes';

const TARGETS = (process.env.QUILLEX_BENCH_TARGETS ?? 'host,chromium').split(',');
const SECONDS = Number(process.env.QUILLEX_RECORDING_SECONDS ?? 60);
const FRAME_RATE = 30;
const STROKES = 2000;
const PICTURES = 10;
const FRAMES = 3;
// A stroke of a written word: 80 pen moves 8 ms apart, then the pen lifts for a moment.
// The moves go out at the pen's pace without waiting for the page to take each one,
// as a tablet's do; a busy page gets them coalesced.
const MOVES = 80;
const MOVE_MS = 8;
const LIFT_MS = 60;
const ROWS = 10;

interface Case {
  label: string;
  strokes: number;
  camera: boolean;
}

const CASES: Case[] = [
  { label: 'empty board', strokes: 0, camera: false },
  { label: `${STROKES}-stroke page`, strokes: STROKES, camera: false },
  { label: `${STROKES}-stroke page, camera on`, strokes: STROKES, camera: true },
];

type Area = { x: number; y: number; width: number; height: number };

/** What one case's figures are compared by. */
interface CaseFigures {
  medianMs: number;
  meanMs: number;
  p95Ms: number;
  /** Frames the loop painted per second of recording. */
  rate: number;
  mimeType: string;
}

const probe = <T>(target: BoardTarget, call: string) => target.evaluate<T>(`window.recordingProbes.${call}`);
const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));
const ms = (value: number) => `${value.toFixed(1)} ms`;
const percent = (part: number, whole: number) => `${((1 - part / whole) * 100).toFixed(1)} %`;
const task = (value: number) => (value > 0 ? ms(value) : 'under 50 ms');
const mean = (values: number[]) => values.reduce((sum, value) => sum + value, 0) / values.length;

/** One pen stroke along row `row` of the writing area, with pressure and tilt changing along it. */
async function penStroke(target: BoardTarget, area: Area, row: number): Promise<void> {
  const left = area.x + area.width * (0.1 + 0.1 * (row % 3));
  const width = area.width * 0.55;
  const top = area.y + area.height * (0.12 + (0.76 * (row % ROWS)) / ROWS);
  const send = (type: string, i: number, buttons: number, force: number) =>
    target.send('Input.dispatchMouseEvent', {
      type,
      x: left + (width * i) / MOVES,
      y: top + Math.sin(i / 5) * area.height * 0.025,
      button: 'left',
      buttons,
      clickCount: 1,
      pointerType: 'pen',
      force,
      tiltX: Math.round(25 * Math.sin(i / 17)),
      tiltY: Math.round(15 * Math.cos(i / 23)),
    });
  await send('mouseMoved', 0, 0, 0);
  await send('mousePressed', 0, 1, 0.4);
  const moves: Promise<unknown>[] = [];
  for (let i = 1; i <= MOVES; i++) {
    await sleep(MOVE_MS);
    moves.push(send('mouseMoved', i, 1, 0.25 + 0.6 * Math.sin((Math.PI * i) / MOVES)));
  }
  await Promise.all(moves);
  await send('mouseReleased', MOVES, 0, 0);
  await sleep(LIFT_MS);
}

/** Writes stroke after stroke for `seconds`; answers the strokes sent. */
async function writeFor(target: BoardTarget, seconds: number): Promise<number> {
  const area = await probe<Area>(target, 'writingArea()');
  const end = Date.now() + seconds * 1000;
  let strokes = 0;
  while (Date.now() < end) await penStroke(target, area, strokes++);
  return strokes;
}

/** The recorded video as a player reads it: its pictures against 30 a second over its length. */
async function reportVideo(path: string, name: string): Promise<void> {
  const facts = await probeVideo(path);
  const times = await pictureTimes(path);
  const span = times.length ? Math.max(...times) - Math.min(...times) + 1 / FRAME_RATE : 0;
  const length = Number.isFinite(facts.duration) ? facts.duration : span;
  const expected = length * FRAME_RATE;
  console.log(
    `    file ${name}: ${facts.video?.codec ?? 'no video'} ${facts.video?.width}×${facts.video?.height}, ` +
      `${(statSync(path).size / 1024 / 1024).toFixed(1)} MB; ${times.length} pictures over ` +
      `${length.toFixed(2)} s (${Number.isFinite(facts.duration) ? 'container length' : 'no container length: first to last picture'}), ` +
      `${expected.toFixed(0)} expected: ${percent(times.length, expected)} dropped`,
  );
}

/** One recording of `SECONDS` with the pen writing throughout; answers the figures the cases are compared by. */
async function recordCase(target: BoardTarget, inHost: boolean, which: Case): Promise<CaseFigures | null> {
  const size = await probe<{ width: number; height: number }>(target, `preparePage(${which.strokes}, ${which.strokes ? PICTURES : 0}, ${FRAMES})`);
  if (which.camera) {
    const camera = await probe<boolean | 'absent'>(target, 'switchCameraOn()');
    if (camera !== true) {
      console.log(`  ${which.label}: skipped, ${camera === 'absent' ? 'the board has no camera switch (toggleCamera) yet' : 'the camera did not switch on'}`);
      return null;
    }
  }
  const folder = mkdtempSync(join(tmpdir(), 'quillex-recording-bench-'));
  try {
    if (inHost) await probe(target, `useRecordingFolder(${JSON.stringify(folder)})`);
    const mimeType = await probe<string>(target, 'startRecording()');
    const sent = await writeFor(target, SECONDS);
    const download = target.nextDownload?.(120_000);
    const run = await probe<RecordingRun>(target, 'stopRecording()');
    if (download) {
      const file = await download;
      writeFileSync(join(folder, file.name), file.bytes);
    }
    const seconds = run.recordedMs / 1000;
    // The first frame paints the scene; the rest copy it and add the stroke in progress.
    const [first, ...frames] = run.frameMs;
    const painted = run.frameMs.length;
    const intervals = run.frameStarts.slice(1).map((start, i) => start - run.frameStarts[i]);
    console.log(
      `  ${which.label} (${size.width.toFixed(0)} × ${size.height.toFixed(0)} units), ${seconds.toFixed(1)} s recorded as ${mimeType}, ` +
        `${run.strokesWritten} of ${sent} pen strokes committed meanwhile`,
    );
    console.log(
      `    composite frame: the first (whole scene) ${ms(first)}, then median ${ms(median(frames))}, mean ${ms(mean(frames))}, ` +
        `p95 ${ms(quantile(frames, 0.95))}, max ${ms(Math.max(...frames))}, ${frames.filter((t) => t > 1000 / FRAME_RATE).length} over ${ms(1000 / FRAME_RATE)}`,
    );
    console.log(`    scene painted ${run.sceneMs.length} times: median ${ms(median(run.sceneMs))}, max ${ms(Math.max(...run.sceneMs))}`);
    console.log(
      `    frame loop painted ${painted} of ${(seconds * FRAME_RATE).toFixed(0)} expected: ${percent(painted, seconds * FRAME_RATE)} dropped; ` +
        `from one frame to the next median ${ms(median(intervals))}, p95 ${ms(quantile(intervals, 0.95))}`,
    );
    console.log(`    page thread: longest task ${task(run.longestTask)}, longest frame gap ${ms(run.longestFrameGap)}`);
    const files = readdirSync(folder);
    if (!files.length) console.log(`    no file: ${run.messages.join(' / ')}`);
    for (const name of files) await reportVideo(join(folder, name), name);
    console.log(`    messages: ${run.messages.join(' / ')}`);
    return { medianMs: median(frames), meanMs: mean(frames), p95Ms: quantile(frames, 0.95), rate: painted / seconds, mimeType };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

async function measure(target: BoardTarget, inHost: boolean): Promise<void> {
  const runs = new Map<Case, CaseFigures | null>();
  // Each case on a freshly loaded board: the camera of one does not carry into the next.
  for (const which of CASES) {
    await target.reload();
    runs.set(which, await recordCase(target, inHost, which));
  }
  const empty = runs.get(CASES[0]);
  for (const which of CASES.slice(1)) {
    const full = runs.get(which);
    if (!empty || !full) continue;
    // Frame times are read to a tenth of a millisecond: the mean tells small differences better than the median.
    const times = (key: 'medianMs' | 'meanMs' | 'p95Ms') => (full[key] / empty[key]).toFixed(2);
    console.log(
      `  ${which.label} against the empty board: composite frame median ${times('medianMs')} ×, mean ${times('meanMs')} ×, ` +
        `p95 ${times('p95Ms')} ×; frames painted ${(full.rate / empty.rate).toFixed(2)} ×`,
    );
  }
  if (empty) {
    await target.reload();
    const bare = await probe<{ alone: number; recorded: number }>(target, `bareCanvasRates(${JSON.stringify(empty.mimeType)}, 10)`);
    console.log(
      `  for comparison, a bare 1920 × 1080 canvas on the same frame timer: ${bare.alone.toFixed(1)} frames a second, ` +
        `${bare.recorded.toFixed(1)} while captured into the recorder`,
    );
  }
}

async function main(): Promise<void> {
  const probes = `${await bundleProbes('recording-probes.ts', 'recordingProbes')};window.recordingProbes = recordingProbes;`;
  await forEachPlace(
    TARGETS,
    probes,
    'recordingProbes',
    async (place) => {
      console.log(place.title);
      await withTarget(place, (target) => measure(target, place.title.includes('host')));
    },
    // The desktop host grants camera and microphone to its own page; Chromium's switches give it test devices.
    { hostEnv: { QTWEBENGINE_CHROMIUM_FLAGS: '--use-fake-device-for-media-stream' }, browserArgs: FAKE_MEDIA_ARGS },
  );
}

await main();
