// In-page probes for the overlay benchmark, loaded into both the board (the
// publisher) and the overlay view (the receiver). They note when the pen's
// samples happened and when the receiver painted them, count what the
// publisher sends, and watch the page's thread for long stretches without a
// turn; overlay.bench.ts pairs and prints the numbers.
import { initInkEngine } from '../src/ink/engine';
import type { BoardState, StrokeRecord } from '../src/model/records';
import { generatePage } from './stroke-generator';

const app = () => window.quillexApp!;
const epoch = (stamp = performance.now()) => performance.timeOrigin + stamp;

// ---- the publisher ----------------------------------------------------------------

let lastPointer = 0;
/** [samples in the stroke in progress, epoch ms of the pointer event that brought them]. */
const sampled: [number, number][] = [];
let sentBytes = 0;

/** Starts publishing; answers the overlay link. */
export async function startPublishing(): Promise<string> {
  addEventListener('pointermove', (event) => (lastPointer = epoch(event.timeStamp)), { capture: true });
  addEventListener('pointerdown', (event) => (lastPointer = epoch(event.timeStamp)), { capture: true });
  const live = app().liveStroke;
  const show = live.show.bind(live);
  live.show = (stroke, tail) => {
    sampled.push([stroke.points.length, lastPointer]);
    show(stroke, tail);
  };
  const channelSend = RTCDataChannel.prototype.send as (this: RTCDataChannel, data: unknown) => void;
  (RTCDataChannel.prototype as { send(data: unknown): void }).send = function (this: RTCDataChannel, data: unknown) {
    sentBytes += typeof data === 'string' ? data.length : 0;
    channelSend.call(this, data);
  };
  const fetchPage = window.fetch.bind(window);
  window.fetch = (input, init) => {
    if (typeof init?.body === 'string') sentBytes += init.body.length;
    return fetchPage(input, init);
  };
  return app().getOverlayUrl();
}

export function publisherLinked(): boolean {
  return app().overlay.publisher?.linked ?? false;
}

export function takeSampled(): [number, number][] {
  return sampled.splice(0);
}

export function takeSentBytes(): number {
  const bytes = sentBytes;
  sentBytes = 0;
  return bytes;
}

/** Makes the board the generated lesson page of `count` strokes. */
export async function loadStrokes(count: number): Promise<number> {
  await initInkEngine();
  const board: BoardState = structuredClone(app().model.state);
  board.pages[board.activePage].strokes = generatePage(11, count, 120, 5) as StrokeRecord[];
  app().applyBoardState(board);
  await new Promise((done) => setTimeout(done, 500));
  return app().page.strokes.length;
}

let gapWatching = false;
let longestGap = 0;

/** Watches the page's thread: a message posted to itself again and again, the gaps between them. */
export function startGapWatch(): void {
  gapWatching = true;
  longestGap = 0;
  const channel = new MessageChannel();
  let last = performance.now();
  channel.port1.onmessage = () => {
    const now = performance.now();
    longestGap = Math.max(longestGap, now - last);
    last = now;
    if (gapWatching) channel.port2.postMessage(null);
    else channel.port1.close();
  };
  channel.port2.postMessage(null);
}

export function takeLongestGap(): number {
  gapWatching = false;
  return longestGap;
}

// ---- the receiver ----------------------------------------------------------------

/** [samples of the stroke in progress shown, epoch ms of the frame that painted them]. */
const painted: [number, number][] = [];

export function watchReceiver(): void {
  const live = app().liveStroke;
  const show = live.show.bind(live);
  let pending = 0;
  live.show = (stroke, tail) => {
    pending = stroke.points.length;
    show(stroke, tail);
  };
  const frame = (time: number) => {
    if (pending) painted.push([pending, epoch(time)]);
    pending = 0;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

export function receiverLinked(): boolean {
  return app().overlay.receiver?.linked ?? false;
}

export function takePainted(): [number, number][] {
  return painted.splice(0);
}

export function strokeCount(): number {
  return app().page.strokes.length;
}
