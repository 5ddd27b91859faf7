// The pointer path: every event of the live layer becomes page-unit samples
// for the active tool. One pointer owns a gesture at a time; a second pointer
// (a palm, another finger) is ignored until it ends. Every way a gesture can
// end (release, cancel, lost capture, a tool or page switch, undo, another
// board) frees the pointer, so the next press always starts a new gesture.
// Pointers that navigate instead of writing (fingers in pen-only mode, the
// pen's barrel button) go to the board's navigation.
import type { BoardNavigation } from './board-navigation';
import type { RawSample } from '../model/records';
import type { AbortMode, Tool } from '../tools/tool';
import { measureSurface, onSurface, sampleOn, type PageRect, type Surface } from './writing-surface';

export interface PointerInputContext {
  canvas: HTMLCanvasElement;
  boardArea: HTMLElement;
  /** The page-unit rectangle the live layer covers. */
  viewport(): PageRect;
  /** The tool that takes gestures now; null for a tool that has none yet. */
  activeTool(): Tool | null;
  /** False until the stored board is on screen; `refused` tells the user why nothing happens. */
  acceptsInput(): boolean;
  refused(): void;
  /** Pen input on its way to a tool (the input monitor). */
  observe(event: PointerEvent): void;
  navigation: BoardNavigation;
  /** Whether this press scrolls and zooms the board instead of reaching the tool. */
  navigates(event: PointerEvent): boolean;
}

export class PointerInput {
  private owner: number | null = null;
  private tool: Tool | null = null;
  private lastSample: RawSample | null = null;

  constructor(private readonly context: PointerInputContext) {}

  /** The pointer that owns the running gesture, or null. */
  get pointerId(): number | null {
    return this.owner;
  }

  bind(): void {
    const canvas = this.context.canvas;
    canvas.addEventListener('pointerdown', (event) => this.down(event));
    // Raw updates arrive without waiting for the next frame: lower latency.
    const moveEvent = 'onpointerrawupdate' in canvas ? 'pointerrawupdate' : 'pointermove';
    canvas.addEventListener(moveEvent, (event) => this.move(event as PointerEvent));
    canvas.addEventListener('pointerup', (event) => this.up(event));
    canvas.addEventListener('pointercancel', (event) => this.up(event));
    // Capture lost without an up (the window lost focus, the element moved):
    // ends the gesture like a cancel so the next press is not locked out.
    canvas.addEventListener('lostpointercapture', (event) => this.up(event));
    canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  sampleFromEvent(event: PointerEvent | MouseEvent, phase?: string): RawSample {
    return sampleOn(this.context.viewport(), this.context.canvas.getBoundingClientRect(), event, phase);
  }

  isInside(event: { clientX: number; clientY: number }): boolean {
    return onSurface(this.surface(), event);
  }

  /** The surface's boxes, read once per event. */
  private surface(): Surface {
    return measureSurface(this.context.canvas, this.context.boardArea);
  }

  /** Ends the running gesture from outside; the pointer is free afterwards. */
  endGesture(mode: AbortMode): void {
    const tool = this.tool;
    this.reset();
    tool?.abort(mode);
  }

  down(event: PointerEvent): void {
    const surface = this.surface();
    if (!onSurface(surface, event)) return;
    if (this.context.navigates(event)) {
      event.preventDefault();
      // A palm that lands while a stroke is being written moves nothing.
      if (this.owner === null) this.navigate(event);
      return;
    }
    // Mouse and touch draw with the primary button only; a pen draws with any.
    if (event.button > 0 && event.pointerType !== 'pen') return;
    if (this.owner !== null) {
      if (this.owner !== event.pointerId) return;
      // The same pointer pressing again lost its release on the way.
      this.endGesture('finish');
    }
    const tool = this.context.activeTool();
    if (!tool) return;
    event.preventDefault();
    if (!this.context.acceptsInput()) {
      this.context.refused();
      return;
    }
    const sample = sampleOn(this.context.viewport(), surface.canvas, event, 'down');
    if (!tool.down(sample, event)) return;
    // Writing wins: fingers that were moving the board let go of it.
    this.context.navigation.cancel();
    this.owner = event.pointerId;
    this.tool = tool;
    this.lastSample = sample;
    this.capture(event.pointerId);
    this.context.observe(event);
  }

  move(event: PointerEvent): void {
    if (this.context.navigation.owns(event.pointerId)) {
      event.preventDefault();
      this.context.navigation.move(event);
      return;
    }
    if (this.owner === null || event.pointerId !== this.owner || !this.tool) return;
    event.preventDefault();
    const surface = this.surface();
    if (!onSurface(surface, event)) return;
    const view = this.context.viewport();
    const samples = coalesced(event)
      .filter((e) => onSurface(surface, e))
      .map((e) => sampleOn(view, surface.canvas, e, 'move'));
    if (!samples.length) return;
    this.lastSample = samples[samples.length - 1];
    const predicted = predictedEvents(event)
      .filter((e) => onSurface(surface, e))
      .map((e) => sampleOn(view, surface.canvas, e, 'move'));
    this.tool.move(samples, event, predicted);
    this.context.observe(event);
  }

  up(event: PointerEvent): void {
    this.context.navigation.up(event);
    if (this.owner === null || event.pointerId !== this.owner || !this.tool) return;
    const tool = this.tool;
    const phase = event.type === 'pointerup' ? 'up' : 'cancel';
    // A release outside the surface ends the stroke at its last inside sample.
    const surface = this.surface();
    const final = onSurface(surface, event)
      ? sampleOn(this.context.viewport(), surface.canvas, event, phase)
      : this.lastSample
        ? { ...this.lastSample, phase }
        : null;
    this.reset();
    if (phase === 'up') tool.up(final, event);
    else tool.cancel(final, event);
  }

  private navigate(event: PointerEvent): void {
    this.context.navigation.down(event);
    this.capture(event.pointerId);
  }

  private capture(pointerId: number): void {
    try {
      this.context.canvas.setPointerCapture(pointerId);
    } catch {
      // The pointer may already be gone; the gesture still ends on its up event.
    }
  }

  private reset(): void {
    this.owner = null;
    this.tool = null;
    this.lastSample = null;
  }
}

function coalesced(event: PointerEvent): PointerEvent[] {
  const list = typeof event.getCoalescedEvents === 'function' ? event.getCoalescedEvents() : [];
  return list.length ? list : [event];
}

// Raw updates carry none; some platforms offer them with pointermove.
function predictedEvents(event: PointerEvent): PointerEvent[] {
  return typeof event.getPredictedEvents === 'function' ? event.getPredictedEvents() : [];
}
