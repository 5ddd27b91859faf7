// The page side of the writing benchmark: a generated board, a pen stroke in
// the visible part of the page, and the animation frames seen while the
// benchmark writes or zooms from outside.
export { loadBoard, startUp, trimTo } from './board-probes';
export { framePainted, penStroke } from './page-probes';

let stamps: number[] = [];
let recording = false;

/** Starts keeping the time of every animation frame. */
export function startFrames(): void {
  stamps = [];
  recording = true;
  const frame = (time: number) => {
    stamps.push(time);
    if (recording) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

/** Stops keeping frames and answers the intervals between them (ms). */
export function stopFrames(): number[] {
  recording = false;
  return stamps.slice(1).map((time, i) => time - stamps[i]);
}

/** Resolves at the next animation frame (the benchmark sends one pen move per frame). */
export function nextFrame(): Promise<number> {
  return new Promise((done) => requestAnimationFrame(done));
}

/** The middle of the visible board, in CSS pixels of the viewport (where the wheel zooms). */
export function boardMiddle(): { x: number; y: number } {
  const box = document.getElementById('canvasScroll')!.getBoundingClientRect();
  return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
}

/** Stores the board as loaded (a first save sends every stroke), and puts the view back at 100 % and the top of the page. */
export async function settleBoard(): Promise<void> {
  await window.quillexApp!.saveNow();
  window.quillexApp!.setZoom(1);
  document.getElementById('canvasScroll')!.scrollTop = 0;
  await new Promise((done) => setTimeout(done, 400));
}
