// The live path: the stroke in progress, redrawn at most once per frame
// however many samples arrive. It is drawn as if the pen lifted at its latest
// sample, so the ink reaches the nib instead of trailing behind it, and may
// run a predicted tail ahead of that. Both exist only on screen: the stroke
// record never sees them.
import { releaseAt, type RawSample } from '../ink/engine';
import { applyStrokePath } from '../ink/render';
import type { StrokeRecord } from '../model/records';

/**
 * How far the stroke in progress is drawn: in its own in-progress form, which
 * trails the pen; up to the pen's latest sample; or on to the predicted tail.
 * The live-lag benchmark compares them.
 */
export type LiveReach = 'trailing' | 'pen' | 'predicted';

export class LiveStroke {
  reach: LiveReach = 'predicted';
  private stroke: StrokeRecord | null = null;
  private tail: RawSample | null = null;
  private changed = false;
  private frame = 0;

  constructor(
    private readonly path: SVGPathElement,
    /** Called whenever a stroke starts or stops being in progress. */
    private readonly onChange: () => void = () => {},
    /** Called after the path was drawn anew (the live overlay sends the new samples then). */
    private readonly onDrawn: () => void = () => {},
  ) {}

  get current(): StrokeRecord | null {
    return this.stroke;
  }

  show(stroke: StrokeRecord, tail: RawSample | null = null): void {
    const started = this.stroke !== stroke;
    this.stroke = stroke;
    this.tail = tail;
    this.changed = true;
    if (started) this.onChange();
    this.nextFrame();
  }

  clear(): void {
    if (this.frame) cancelAnimationFrame(this.frame);
    this.frame = 0;
    const had = this.stroke !== null;
    this.stroke = null;
    this.tail = null;
    this.changed = false;
    this.draw();
    if (had) this.onChange();
  }

  /** Draws the stroke in progress now, or empties the path. */
  draw(): void {
    if (!this.stroke) {
      this.path.setAttribute('d', '');
      this.path.removeAttribute('fill');
    } else {
      applyStrokePath(this.path, this.stroke, false, this.drawnAfter(this.stroke));
    }
    this.onDrawn();
  }

  /** The samples drawn after the stroke's own: the tail, and the release at its end. */
  private drawnAfter(stroke: StrokeRecord): RawSample[] {
    if (this.reach === 'trailing') return [];
    const tail = this.reach === 'predicted' ? this.tail : null;
    const raw = Array.isArray(stroke.rawPoints) ? stroke.rawPoints : [];
    const end = tail ?? raw[raw.length - 1];
    if (!end) return [];
    return tail ? [tail, releaseAt(end)] : [releaseAt(end)];
  }

  private nextFrame(): void {
    if (this.frame) return;
    this.frame = requestAnimationFrame((time) => {
      this.frame = 0;
      // A tail is a guess about one moment. Once that has passed with no new
      // sample, the pen has stopped or slowed: the ink ends at the pen again.
      if (!this.changed && this.tail && !(time < Number(this.tail.time))) {
        this.tail = null;
        this.changed = true;
      }
      if (this.changed) {
        this.changed = false;
        this.draw();
      }
      if (this.tail) this.nextFrame();
    });
  }
}
