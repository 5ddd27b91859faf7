// Real pointer input through the DevTools protocol: pen (pressure, tilt),
// mouse and touch, as the browser's input pipeline delivers them.
import type { CDPSession, Page } from 'playwright-core';
import { PNG } from 'pngjs';

export interface PenPoint {
  x: number;
  y: number;
  force?: number;
  tiltX?: number;
  tiltY?: number;
}

export class PointerDriver {
  private constructor(private readonly cdp: CDPSession) {}

  static async attach(page: Page): Promise<PointerDriver> {
    return new PointerDriver(await page.context().newCDPSession(page));
  }

  /** A press, moves through every point and a release, with one pointer type. */
  async stroke(points: PenPoint[], options: { pointerType?: 'pen' | 'mouse'; button?: 'left' | 'right' | 'middle' } = {}): Promise<void> {
    const pointerType = options.pointerType ?? 'pen';
    const button = options.button ?? 'left';
    const buttons = button === 'left' ? 1 : button === 'right' ? 2 : 4;
    const [first, ...rest] = points;
    const pen = (p: PenPoint) =>
      pointerType === 'pen' ? { pointerType, force: p.force ?? 0.5, tiltX: p.tiltX ?? 0, tiltY: p.tiltY ?? 0 } : { pointerType };
    await this.cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: first.x, y: first.y, ...pen({ ...first, force: 0 }) });
    await this.cdp.send('Input.dispatchMouseEvent', { type: 'mousePressed', x: first.x, y: first.y, button, buttons, clickCount: 1, ...pen(first) });
    for (const p of rest.slice(0, -1)) {
      await this.cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: p.x, y: p.y, button, buttons, ...pen(p) });
    }
    const last = rest.length ? rest[rest.length - 1] : first;
    if (rest.length) await this.cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: last.x, y: last.y, button, buttons, ...pen(last) });
    await this.cdp.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x: last.x, y: last.y, button, buttons: 0, clickCount: 1, ...pen({ ...last, force: 0 }) });
  }

  async press(point: PenPoint, pointerType: 'pen' | 'mouse' = 'pen'): Promise<void> {
    await this.cdp.send('Input.dispatchMouseEvent', { type: 'mousePressed', x: point.x, y: point.y, button: 'left', buttons: 1, clickCount: 1, pointerType, force: point.force ?? 0.5 });
  }

  async move(point: PenPoint, pointerType: 'pen' | 'mouse' = 'pen'): Promise<void> {
    await this.cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: point.x, y: point.y, button: 'left', buttons: 1, pointerType, force: point.force ?? 0.5 });
  }

  async release(point: PenPoint, pointerType: 'pen' | 'mouse' = 'pen'): Promise<void> {
    await this.cdp.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x: point.x, y: point.y, button: 'left', buttons: 0, clickCount: 1, pointerType, force: 0 });
  }

  /** One finger's parts of a gesture, for input that interleaves with other actions. */
  async touchStart(point: { x: number; y: number }): Promise<void> {
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: point.x, y: point.y, id: 1 }] });
  }

  async touchMove(point: { x: number; y: number }): Promise<void> {
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: point.x, y: point.y, id: 1 }] });
  }

  async touchEnd(): Promise<void> {
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  /** One wheel turn at a point; `ctrl` holds the Control key as a zoom gesture does. */
  async wheel(point: { x: number; y: number }, deltaY: number, options: { ctrl?: boolean; deltaX?: number } = {}): Promise<void> {
    await this.cdp.send('Input.dispatchMouseEvent', {
      type: 'mouseWheel', x: point.x, y: point.y, deltaX: options.deltaX ?? 0, deltaY, modifiers: options.ctrl ? 2 : 0,
      pointerType: 'mouse',
    });
  }

  /** A pen (or mouse) moving above the surface without touching it. */
  async hover(point: { x: number; y: number }, pointerType: 'pen' | 'mouse' = 'pen'): Promise<void> {
    await this.cdp.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: point.x, y: point.y, button: 'none', buttons: 0, pointerType });
  }

  /** Two fingers pressed together, moved step by step along their paths, then lifted. */
  async twoFingers(first: { x: number; y: number }[], second: { x: number; y: number }[]): Promise<void> {
    const both = (i: number) => [
      { x: first[i].x, y: first[i].y, id: 1 },
      { x: second[i].x, y: second[i].y, id: 2 },
    ];
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: both(0) });
    for (let i = 1; i < first.length; i++) await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: both(i) });
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  /** One finger: touch start, moves, touch end. */
  async touch(points: { x: number; y: number }[]): Promise<void> {
    const [first, ...rest] = points;
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: first.x, y: first.y, id: 1 }] });
    for (const p of rest) await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: p.x, y: p.y, id: 1 }] });
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }
}

/** A wavy line of points across a box, with pressure rising and falling. */
export function wave(left: number, top: number, width: number, steps = 40, tilt = { tiltX: 0, tiltY: 0 }): PenPoint[] {
  return Array.from({ length: steps + 1 }, (_, i) => ({
    x: left + (width * i) / steps,
    y: top + Math.sin((i / steps) * Math.PI * 2) * 20,
    force: 0.15 + 0.7 * Math.sin((Math.PI * i) / steps),
    ...tilt,
  }));
}

/** Counts the pixels of a screenshot that are clearly darker than paper. */
export function darkPixels(png: Buffer, threshold = 140): number {
  const image = PNG.sync.read(png);
  let count = 0;
  for (let i = 0; i < image.data.length; i += 4) {
    const luminance = 0.299 * image.data[i] + 0.587 * image.data[i + 1] + 0.114 * image.data[i + 2];
    if (luminance < threshold) count++;
  }
  return count;
}
