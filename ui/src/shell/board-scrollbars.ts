// Slim scroll bars for the board. The platform's own are hidden (they would
// eat into the page and the pen always writes on it), so a pen user had no
// way to scroll. These show while the board scrolls, only to tell where the
// view is; a pointer hovering beside the page near the board's edge (a pen
// held above the screen included) makes them take presses until they fade.
// Dragging a thumb scrolls; a press on a track pages towards it. Over the
// page itself they never take a press: writing at the page's edge still writes.

const EDGE_PX = 56;
const FADE_MS = 1400;
const MIN_THUMB_PX = 36;

type Axis = 'vertical' | 'horizontal';

interface AxisView {
  size: number;
  client: number;
  position: number;
}

/** Where a thumb sits and how long it is along its track, in track pixels; null when nothing scrolls. */
export function thumbPlacement(view: AxisView, track: number): { offset: number; length: number } | null {
  const range = view.size - view.client;
  if (range <= 1 || track <= 0) return null;
  const length = Math.min(track, Math.max(MIN_THUMB_PX, (track * view.client) / view.size));
  const offset = ((track - length) * Math.min(range, Math.max(0, view.position))) / range;
  return { offset, length };
}

/** The scroll distance a thumb moved by `pixels` stands for. */
export function scrollForThumb(view: AxisView, track: number, pixels: number): number {
  const placement = thumbPlacement(view, track);
  if (!placement || track <= placement.length) return 0;
  return (pixels * (view.size - view.client)) / (track - placement.length);
}

export class BoardScrollbars {
  private fadeTimer = 0;
  private drag: { axis: Axis; pointerId: number; start: number; position: number } | null = null;

  constructor(
    private readonly area: HTMLElement,
    private readonly scroll: HTMLElement,
    private readonly page: HTMLElement,
    private readonly bars: Record<Axis, HTMLElement>,
  ) {}

  bind(): void {
    this.scroll.addEventListener('scroll', () => this.reveal(['vertical', 'horizontal'], false), { passive: true });
    this.area.addEventListener('pointermove', (event) => this.nearEdge(event), { passive: true });
    new ResizeObserver(() => this.update()).observe(this.scroll);
    // The page grows and zooms inside the scroll area: its size changes too.
    if (this.scroll.firstElementChild) new ResizeObserver(() => this.update()).observe(this.scroll.firstElementChild);
    for (const axis of ['vertical', 'horizontal'] as const) this.bindBar(axis);
    this.update();
  }

  /** Places both thumbs for the current scroll position and sizes. */
  update(): void {
    for (const axis of ['vertical', 'horizontal'] as const) {
      const bar = this.bars[axis];
      const placement = thumbPlacement(this.view(axis), this.track(axis));
      bar.dataset.scrolls = String(placement !== null);
      if (!placement) continue;
      const thumb = this.thumb(axis);
      thumb.style.setProperty('--thumb-offset', `${placement.offset}px`);
      thumb.style.setProperty('--thumb-length', `${placement.length}px`);
    }
  }

  /** Shows the bars of `axes`; `pressable` ones also take presses until they fade. */
  private reveal(axes: Axis[], pressable: boolean): void {
    this.update();
    for (const axis of axes) {
      this.bars[axis].classList.add('shown');
      if (pressable) this.bars[axis].classList.add('pressable');
    }
    clearTimeout(this.fadeTimer);
    this.fadeTimer = window.setTimeout(() => {
      if (this.drag) return;
      for (const bar of Object.values(this.bars)) bar.classList.remove('shown', 'pressable');
    }, FADE_MS);
  }

  private nearEdge(event: PointerEvent): void {
    // Only a pointer that hovers: a stroke written along the edge is left alone.
    if (event.buttons !== 0) return;
    const box = this.area.getBoundingClientRect();
    const nearRight = event.clientX > box.right - EDGE_PX;
    const nearBottom = event.clientY > box.bottom - EDGE_PX;
    if (!nearRight && !nearBottom) return;
    const page = this.page.getBoundingClientRect();
    const axes: Axis[] = [];
    if (nearRight && event.clientX > page.right) axes.push('vertical');
    if (nearBottom && event.clientY > page.bottom) axes.push('horizontal');
    if (axes.length) this.reveal(axes, true);
  }

  private bindBar(axis: Axis): void {
    const bar = this.bars[axis];
    const thumb = this.thumb(axis);
    bar.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      event.stopPropagation();
      if (event.target === thumb) {
        this.drag = { axis, pointerId: event.pointerId, start: this.along(axis, event), position: this.view(axis).position };
        bar.setPointerCapture(event.pointerId);
        bar.classList.add('dragging');
        return;
      }
      // A press on the track pages towards it, as the platform's bars do.
      const before = this.along(axis, event) < thumb.getBoundingClientRect()[axis === 'vertical' ? 'top' : 'left'];
      const page = axis === 'vertical' ? this.scroll.clientHeight : this.scroll.clientWidth;
      const step = (before ? -1 : 1) * page * 0.85;
      this.scroll.scrollBy(axis === 'vertical' ? { top: step } : { left: step });
    });
    bar.addEventListener('pointermove', (event) => {
      const drag = this.drag;
      if (!drag || drag.axis !== axis || drag.pointerId !== event.pointerId) return;
      const moved = scrollForThumb(this.view(axis), this.track(axis), this.along(axis, event) - drag.start);
      if (axis === 'vertical') this.scroll.scrollTop = drag.position + moved;
      else this.scroll.scrollLeft = drag.position + moved;
    });
    const end = () => {
      this.drag = null;
      bar.classList.remove('dragging');
      this.reveal([axis], true);
    };
    bar.addEventListener('pointerup', end);
    bar.addEventListener('pointercancel', end);
  }

  private view(axis: Axis): AxisView {
    const s = this.scroll;
    return axis === 'vertical'
      ? { size: s.scrollHeight, client: s.clientHeight, position: s.scrollTop }
      : { size: s.scrollWidth, client: s.clientWidth, position: s.scrollLeft };
  }

  private track(axis: Axis): number {
    return axis === 'vertical' ? this.bars.vertical.clientHeight : this.bars.horizontal.clientWidth;
  }

  private thumb(axis: Axis): HTMLElement {
    return this.bars[axis].firstElementChild as HTMLElement;
  }

  private along(axis: Axis, event: PointerEvent): number {
    return axis === 'vertical' ? event.clientY : event.clientX;
  }
}
