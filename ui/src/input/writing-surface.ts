// The writing surface: the part of the live layer that lies on the board
// area. Events outside it never become samples. Its boxes are read once per
// event, since a move can carry many coalesced samples.
import type { RawSample } from '../model/records';

type ClientPoint = { clientX: number; clientY: number };

/** The page-unit rectangle the live layer covers. */
export interface PageRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Surface {
  canvas: DOMRect;
  area: { left: number; right: number; top: number; bottom: number } | null;
}

export function measureSurface(canvas: HTMLElement, boardArea: HTMLElement): Surface {
  const box = canvas.getBoundingClientRect();
  const board = boardArea.getBoundingClientRect();
  if (box.width <= 0 || box.height <= 0 || board.width <= 0 || board.height <= 0) return { canvas: box, area: null };
  const area = {
    left: Math.max(box.left, board.left),
    right: Math.min(box.right, board.right),
    top: Math.max(box.top, board.top),
    bottom: Math.min(box.bottom, board.bottom),
  };
  return { canvas: box, area: area.left > area.right || area.top > area.bottom ? null : area };
}

/** Whether the point lies on the surface, edges included. */
export function onSurface({ area }: Surface, event: ClientPoint): boolean {
  return !!area && event.clientX >= area.left && event.clientX <= area.right &&
    event.clientY >= area.top && event.clientY <= area.bottom;
}

/** One event as a raw sample in page units. */
export function sampleOn(view: PageRect, rect: DOMRect, event: PointerEvent | MouseEvent, phase?: string): RawSample {
  const pen = event as PointerEvent;
  const sample: RawSample = {
    x: view.x + ((event.clientX - rect.left) * view.width) / rect.width,
    y: view.y + ((event.clientY - rect.top) * view.height) / rect.height,
    pressure: pen.pressure,
    tiltX: pen.tiltX,
    tiltY: pen.tiltY,
    pointerType: pen.pointerType,
    time: event.timeStamp,
  };
  if (phase) sample.phase = phase;
  return sample;
}
