// The live path: the stroke in progress, redrawn at most once per frame
// however many samples arrive. It is drawn as if the pen lifted at its latest
// sample, so the ink reaches the nib instead of trailing behind it; the
// stroke record never sees that release.
import { releaseAt, type RawSample } from '../ink/engine';
import { applyStrokePath } from '../ink/render';
import type { StrokeRecord } from '../model/records';

export class LiveStroke {
  private stroke: StrokeRecord | null = null;
  private frame = 0;

  constructor(
    private readonly path: SVGPathElement,
    /** Called whenever a stroke starts or stops being in progress. */
    private readonly onChange: () => void = () => {},
  ) {}

  get current(): StrokeRecord | null {
    return this.stroke;
  }

  show(stroke: StrokeRecord): void {
    const started = this.stroke !== stroke;
    this.stroke = stroke;
    if (started) this.onChange();
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.draw();
    });
  }

  clear(): void {
    if (this.frame) cancelAnimationFrame(this.frame);
    this.frame = 0;
    const had = this.stroke !== null;
    this.stroke = null;
    this.draw();
    if (had) this.onChange();
  }

  /** Draws the stroke in progress now, or empties the path. */
  draw(): void {
    if (!this.stroke) {
      this.path.setAttribute('d', '');
      this.path.removeAttribute('fill');
      return;
    }
    applyStrokePath(this.path, this.stroke, false, this.drawnAfter(this.stroke));
  }

  /** The samples drawn after the stroke's own: the release at its end. */
  private drawnAfter(stroke: StrokeRecord): RawSample[] {
    const raw = Array.isArray(stroke.rawPoints) ? stroke.rawPoints : [];
    const end = raw[raw.length - 1];
    return end ? [releaseAt(end)] : [];
  }
}
