// The shape tool: a drag on the paper draws the chosen shape, shown on the
// live layer while the pointer is down and added to the page (and selected)
// on release. A press on the selected shape's handles or on any shape is not
// a new drawing: it reshapes or moves that shape, as the select tool does.
import { drawShapes, getShapeBounds, type Point } from '../../board/shapes';
import type { BoardModel, Edit } from '../../model/board-model';
import type { RawSample, ShapeRecord } from '../../model/records';
import type { AbortMode, Tool } from '../tool';
import type { ToolSettings } from '../tool-settings';
import { getShapeHandleHit, getShapeHandleRadius, hitTestShape } from '../select/handles';
import { SPACE_BELOW, type SelectTool } from '../select/select-tool';
import type { Selection } from '../select/selection';
import { isLargeEnough, shapeFromDrag } from './shape-draw';

export interface ShapeContext {
  model: BoardModel;
  settings: ToolSettings;
  selection: Selection;
  /** Presses on shapes go to the selection's gestures. */
  select: SelectTool;
  /** The shape type drawn next. */
  shapeType(): string;
  scale(): number;
  /** Paints on the live layer in page units; `null` only clears it. */
  paintLive(paint: ((context: CanvasRenderingContext2D) => void) | null): void;
}

export class ShapeTool implements Tool {
  readonly name = 'shape';
  readonly cursor = 'crosshair';
  private edit: Edit | null = null;
  private start: Point | null = null;
  private last: Point | null = null;
  private type = 'rect';
  /** Whether the press went to the selection (a shape was grabbed) rather than drawing. */
  private selecting = false;

  constructor(private readonly context: ShapeContext) {}

  down(sample: RawSample): boolean {
    const { model, selection } = this.context;
    const point = { x: sample.x, y: sample.y };
    const scale = this.context.scale();
    const selected = selection.shape;
    const onHandle = selected && getShapeHandleHit(point, selected, getShapeHandleRadius(sample.pointerType, scale), scale).type;
    if (onHandle || hitTestShape(point, model.page.shapes)) {
      this.selecting = this.context.select.down(sample);
      return this.selecting;
    }
    this.edit = model.begin();
    this.type = this.context.shapeType();
    this.start = point;
    this.last = point;
    this.paint();
    return true;
  }

  move(samples: RawSample[]): void {
    if (this.selecting) return this.context.select.move(samples);
    const last = samples[samples.length - 1];
    if (!this.edit || !last) return;
    this.last = { x: last.x, y: last.y };
    this.paint();
  }

  up(final: RawSample | null): void {
    if (this.selecting) {
      this.selecting = false;
      return this.context.select.up(final);
    }
    this.finish(final ? { x: final.x, y: final.y } : this.last);
  }

  cancel(final: RawSample | null): void {
    // A cancelled pointer ends the drawing like a release.
    this.up(final);
  }

  abort(mode: AbortMode): void {
    if (this.selecting) {
      this.selecting = false;
      return this.context.select.abort(mode);
    }
    if (mode === 'finish') this.finish(this.last);
    else this.drop();
  }

  /** The shape the drag would draw now, or null without a drag. */
  private provisional(end: Point | null): ShapeRecord | null {
    if (!this.start || !end) return null;
    const { color, size } = this.context.settings;
    return shapeFromDrag(this.type, this.start, end, color, size, 'drawing');
  }

  private paint(): void {
    const shape = this.provisional(this.last);
    const ink = this.context.settings.color;
    this.context.paintLive(shape ? (context) => drawShapes(context, [shape], null, ink) : null);
  }

  private finish(end: Point | null): void {
    const edit = this.edit;
    const start = this.start;
    this.edit = null;
    this.start = null;
    this.last = null;
    this.context.paintLive(null);
    if (!edit || !start || !end) {
      edit?.cancel();
      return;
    }
    const { color, size } = this.context.settings;
    const shape = shapeFromDrag(this.type, start, end, color, size);
    // Too small a box is dropped silently, with the undo step it began.
    if (!isLargeEnough(shape)) {
      edit.cancel();
      return;
    }
    edit.replaceShapes([...edit.page.shapes, shape]);
    const bounds = getShapeBounds(shape);
    if (bounds.y + bounds.height > edit.page.height - SPACE_BELOW) edit.setHeight(bounds.y + bounds.height + SPACE_BELOW);
    edit.commit();
    this.context.selection.selectShape(shape.id);
  }

  private drop(): void {
    this.edit?.cancel();
    this.edit = null;
    this.start = null;
    this.last = null;
    this.context.paintLive(null);
  }
}
