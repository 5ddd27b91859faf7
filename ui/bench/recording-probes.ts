// In-page probes for the recording benchmark, bundled into one script: they
// time every frame the recorder's frame loop paints, start and stop the
// recording through window.quillexApp and watch the page's thread meanwhile;
// recording.bench.ts writes with the pen and prints the numbers.
import { watchThread, type ThreadWatch } from './thread-watch';

export { preparePage } from './export-probes';

const app = () => window.quillexApp!;
const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

export interface RecordingRun extends ThreadWatch {
  /** Time spent in each painted frame of the composite, ms. */
  frameMs: number[];
  /** When each of those frames began (performance.now), ms. */
  frameStarts: number[];
  /** Time spent in each repaint of the cached scene (within those frames), ms. */
  sceneMs: number[];
  /** From the recorder's start to the stop, ms. */
  recordedMs: number;
  mimeType: string;
  /** Strokes the pen committed while recording. */
  strokesWritten: number;
  /** The toasts of the recording, from start to the handled file. */
  messages: string[];
}

let frameMs: number[] = [];
let frameStarts: number[] = [];
let sceneMs: number[] = [];
let stopWatch: (() => Promise<ThreadWatch>) | null = null;
let startedAt = 0;
let strokesBefore = 0;
let messages: string[] = [];

/** Times each frame the surface paints and each repaint of its scene (both are called through the instance). */
function timeFrames(): void {
  const surface = app().recording.surface;
  if (Object.prototype.hasOwnProperty.call(surface, 'renderRecordingFrame')) return;
  const paint = surface.renderRecordingFrame.bind(surface);
  surface.renderRecordingFrame = () => {
    const start = performance.now();
    paint();
    frameStarts.push(start);
    frameMs.push(performance.now() - start);
  };
  const paintScene = surface.renderRecordingScene.bind(surface);
  surface.renderRecordingScene = (rect, fit) => {
    const start = performance.now();
    paintScene(rect, fit);
    sceneMs.push(performance.now() - start);
  };
}

function keepToasts(): void {
  const a = app();
  if (Object.prototype.hasOwnProperty.call(a, 'showToast')) return;
  const show = a.showToast.bind(a);
  a.showToast = (text: string) => {
    messages.push(text);
    show(text);
  };
}

/** Sends recordings of this board into `folder` without a dialog (desktop host). */
export function useRecordingFolder(folder: string): void {
  app().outputPaths.recording = folder;
}

/** Switches the camera on where the board offers it; answers whether it is on ("absent" without the switch). */
export async function switchCameraOn(): Promise<boolean | 'absent'> {
  const a = app() as unknown as { toggleCamera?: () => Promise<void>; cameraEnabled?: boolean };
  if (typeof a.toggleCamera !== 'function') return 'absent';
  if (!a.cameraEnabled) await a.toggleCamera();
  // The first pictures of the camera arrive a moment after it opened.
  await sleep(1500);
  return a.cameraEnabled === true;
}

/** The part of the writing surface on screen, in the page's CSS pixels, for the pen to write in. */
export function writingArea(): { x: number; y: number; width: number; height: number } {
  const box = app().els.liveCanvas.getBoundingClientRect();
  const x = Math.max(box.left, 0);
  const y = Math.max(box.top, 0);
  return { x, y, width: Math.min(box.right, innerWidth) - x, height: Math.min(box.bottom, innerHeight) - y };
}

/** Starts recording as the record button does; answers the recorder's format. */
export async function startRecording(): Promise<string> {
  timeFrames();
  keepToasts();
  messages = [];
  frameMs = [];
  frameStarts = [];
  sceneMs = [];
  await app().toggleRecording();
  const recorder = app().mediaRecorder;
  if (recorder?.state !== 'recording') throw new Error(`the recording did not start: ${messages.join(' / ')}`);
  startedAt = performance.now();
  strokesBefore = app().page.strokes.length;
  stopWatch = watchThread(100);
  return recorder.mimeType;
}

/** Stops the recording and waits until its file is handled (saved, converted or handed to the download). */
export async function stopRecording(): Promise<RecordingRun> {
  const mimeType = app().mediaRecorder?.mimeType ?? '';
  const thread = await stopWatch!();
  app().stopRecording();
  const recordedMs = performance.now() - startedAt;
  const painted = frameMs;
  const starts = frameStarts;
  const scenes = sceneMs;
  frameMs = [];
  frameStarts = [];
  sceneMs = [];
  while (app().isRecording()) await sleep(50);
  return {
    ...thread,
    frameMs: painted,
    frameStarts: starts,
    sceneMs: scenes,
    recordedMs,
    mimeType,
    strokesWritten: app().page.strokes.length - strokesBefore,
    messages,
  };
}

/**
 * The same frame timer over a bare 1920 × 1080 canvas for `seconds`, with
 * nothing of the board: frames a second without capture and with the canvas
 * captured into a recorder of `mimeType`. What the platform allows.
 */
export async function bareCanvasRates(mimeType: string, seconds: number): Promise<{ alone: number; recorded: number }> {
  const rate = async (record: boolean) => {
    const canvas = document.createElement('canvas');
    canvas.width = 1920;
    canvas.height = 1080;
    const context = canvas.getContext('2d', { alpha: false })!;
    const recorder = record ? new MediaRecorder(canvas.captureStream(30), { mimeType, videoBitsPerSecond: 1_000_000 }) : null;
    recorder?.start();
    let frames = 0;
    let running = true;
    const paint = () => {
      if (!running) return;
      context.fillStyle = '#fff';
      context.fillRect(0, 0, canvas.width, canvas.height);
      context.fillStyle = '#222';
      context.fillRect((frames * 8) % canvas.width, 500, 80, 80);
      frames++;
      setTimeout(paint, 1000 / 30);
    };
    const start = performance.now();
    paint();
    await sleep(seconds * 1000);
    running = false;
    recorder?.stop();
    return frames / ((performance.now() - start) / 1000);
  };
  return { alone: await rate(false), recorded: await rate(true) };
}
