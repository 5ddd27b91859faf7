// The eraser removes whole strokes that its path touches: its samples joined
// by segments, so a fast swipe erases what lies between two far-apart
// samples. Samples are tested once per frame as a batch, each batch starting
// from the last sample of the one before, and each batch's removals are
// published at once, so erased strokes leave the screen while the eraser
// moves; the whole gesture is one edit and one undo step. A press that erased
// nothing leaves the undo list as it was.
import { getEraserPathBounds, strokeIntersectsEraserPath } from '../../ink/engine';
import type { BoardModel, Edit } from '../../model/board-model';
import type { RawSample, StrokeRecord } from '../../model/records';
import type { AbortMode, Tool } from '../tool';
import type { ToolSettings } from '../tool-settings';
import { ERASER_REACH, eraserCursor } from './eraser-cursor';

export interface EraserContext {
  model: BoardModel;
  settings: ToolSettings;
  /** Screen pixels per page unit (the cursor's circle follows the zoom). */
  scale?: () => number;
}

export class EraserTool implements Tool {
  readonly name = 'eraser';
  get cursor(): string {
    return eraserCursor(this.context.settings.size, this.context.scale?.() ?? 1);
  }
  private edit: Edit | null = null;
  private pending: RawSample[] = [];
  private frame = 0;
  /** The last sample tested in this gesture, where the next batch's path starts. */
  private last: RawSample | null = null;

  constructor(private readonly context: EraserContext) {}

  down(sample: RawSample): boolean {
    this.edit = this.context.model.begin();
    this.last = null;
    this.queue([sample]);
    return true;
  }

  move(samples: RawSample[]): void {
    this.queue(samples);
  }

  up(final: RawSample | null): void {
    // Erase what is still queued now: nothing may be erased after the gesture.
    if (final) this.pending.push(final);
    this.end();
  }

  cancel(final: RawSample | null): void {
    this.up(final);
  }

  abort(mode: AbortMode): void {
    if (mode === 'drop') this.pending = [];
    this.end();
  }

  private end(): void {
    this.flush();
    this.edit?.commit();
    this.edit = null;
    this.last = null;
  }

  private queue(samples: RawSample[]): void {
    this.pending.push(...samples);
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.flush();
    });
  }

  private flush(): void {
    if (this.frame) cancelAnimationFrame(this.frame);
    this.frame = 0;
    const batch = this.pending;
    this.pending = [];
    const edit = this.edit;
    if (!edit || !batch.length) return;
    const path = this.last ? [this.last, ...batch] : batch;
    this.last = batch[batch.length - 1];
    const hit = strokesUnder(edit.page.strokes, path, ERASER_REACH * this.context.settings.size);
    if (!hit.length) return;
    edit.removeStrokes(hit);
    edit.publish();
  }
}

/** The strokes that the eraser's path over `samples` touches. */
export function strokesUnder(strokes: readonly StrokeRecord[], samples: RawSample[], radius: number): StrokeRecord[] {
  const bounds = getEraserPathBounds(samples);
  return strokes.filter((stroke) => strokeIntersectsEraserPath(stroke, samples, radius, bounds));
}
