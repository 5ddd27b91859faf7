// The pen: one gesture makes one stroke. The stroke in progress lives only
// here and on the live path; at the release it becomes a committed record
// of the active page through one model edit, which history, the layers and
// autosave follow.
import { InkGesture, getInkMode, releaseAt } from '../../ink/engine';
import type { BoardModel, Edit } from '../../model/board-model';
import { uid, type RawSample, type StrokeRecord } from '../../model/records';
import type { AbortMode, Tool } from '../tool';
import type { ToolSettings } from '../tool-settings';
import { predictTail } from './predict-tail';

/** Where the stroke in progress is shown. */
export interface LiveStrokeView {
  /**
   * Redraws the stroke in progress in the next frame, with `tail` (where the
   * pen is expected next) drawn after it but never added to it.
   */
  show(stroke: StrokeRecord, tail?: RawSample | null): void;
  clear(): void;
}

export interface PenContext {
  model: BoardModel;
  settings: ToolSettings;
  live: LiveStrokeView;
  /** Screen pixels per page unit (display scale times zoom). */
  visualScale(): number;
}

export const PEN_CURSOR = 'url("/brush-dot.png") 8 8, crosshair';
/** Longest step between two points of a stroke, in page units. */
export const INTERPOLATION_DISTANCE = 3.4;
// A wrong guess shows as ink where the pen never went: keep it short.
const MAX_TAIL_PIXELS = 20;

export class PenTool implements Tool {
  readonly name = 'pen';
  readonly cursor = PEN_CURSOR;
  private gesture: InkGesture | null = null;
  private edit: Edit | null = null;
  private last: RawSample | null = null;

  constructor(private readonly context: PenContext) {}

  /** The stroke in progress, or null. */
  get currentStroke(): StrokeRecord | null {
    return (this.gesture?.stroke as StrokeRecord | undefined) ?? null;
  }

  get inkGesture(): InkGesture | null {
    return this.gesture;
  }

  down(sample: RawSample): boolean {
    const { model, settings, visualScale } = this.context;
    const mode = getInkMode(settings.inkMode);
    const pressureEnabled = settings.pressureEnabled;
    const gesture = new InkGesture({
      metadata: strokeMetadata(settings, sample),
      pressureEnabled,
      stabilizerEnabled: mode.stabilizerEnabled,
      stabilizerOptions: mode.stabilizerOptions,
      visualScale: visualScale(),
      interpolationDistance: INTERPOLATION_DISTANCE,
    });
    // The undo snapshot is taken before the first sample.
    const edit = model.begin();
    try {
      gesture.begin(sample);
    } catch (error) {
      // An edit left open would refuse every later one.
      edit.cancel();
      throw error;
    }
    this.edit = edit;
    this.gesture = gesture;
    this.last = sample;
    this.context.live.show(gesture.stroke as StrokeRecord);
    return true;
  }

  move(samples: RawSample[], _event: PointerEvent, predicted: RawSample[] = []): void {
    if (!this.gesture || !samples.length) return;
    const stroke = this.gesture.addMany(samples);
    this.last = samples[samples.length - 1];
    const maxDistance = MAX_TAIL_PIXELS / this.context.visualScale();
    this.context.live.show(stroke as StrokeRecord, predictTail(stroke.rawPoints, { maxDistance, predicted }));
  }

  up(final: RawSample | null): void {
    this.commit(final);
  }

  cancel(final: RawSample | null): void {
    // A cancelled pointer keeps what was written, like a release.
    this.commit(final);
  }

  abort(mode: AbortMode): void {
    if (!this.gesture) return;
    if (mode === 'finish') {
      // Ends where the pen was, never at a later point.
      this.commit(this.last ? releaseAt(this.last) : null);
      return;
    }
    this.gesture = null;
    this.last = null;
    this.context.live.clear();
    this.edit?.cancel();
    this.edit = null;
  }

  private commit(final: RawSample | null): void {
    const gesture = this.gesture;
    const edit = this.edit;
    this.gesture = null;
    this.edit = null;
    this.last = null;
    if (!gesture || !edit) return;
    if (final) gesture.finish(final);
    const stroke = gesture.stroke as StrokeRecord;
    stroke.completed = true;
    this.context.live.clear();
    edit.addStrokes([stroke]);
    edit.commit();
  }
}

function strokeMetadata(settings: ToolSettings, firstSample: RawSample): Record<string, unknown> {
  const brush = settings.penBrush;
  const mode = getInkMode(settings.inkMode);
  const renderEngine = brush === 'round' ? settings.roundRenderEngine : 'native-v2';
  const metadata: Record<string, unknown> = {
    id: uid(),
    style: brush === 'marker' ? 'marker' : 'pen',
    color: settings.color,
    size: settings.size,
    stabilizer: mode.stabilizerEnabled,
    inkMode: settings.inkMode,
    rawPointVersion: 2,
    engineVersion: firstSample.pointerType === 'pen' ? 2 : 1,
    stabilizationVersion: 3,
    inkPipelineVersion: 2,
    pressureEnabled: settings.pressureEnabled,
    brushVersion: 2,
    brush,
    renderEngine,
  };
  if (brush === 'round' && renderEngine === 'perfect-freehand-v1') metadata.renderVersion = 1;
  return metadata;
}
