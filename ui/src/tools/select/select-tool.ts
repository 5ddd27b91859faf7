// The select tool: a press on a shape or an imported item selects it and
// starts moving it; a press on the selected shape's handles reshapes, turns
// or scales it, and the bottom-right corner of a selected item scales it (and
// its document's other pages). One model edit per gesture, kept as an undo
// step even when nothing moved; a press on empty paper only clears the
// selection. Dragging past the page's end makes the page longer.
import type { BoardModel, Edit } from '../../model/board-model';
import type { ImportItem, RawSample, ShapeRecord } from '../../model/records';
import { getShapeBounds } from '../../board/shapes';
import type { AbortMode, Tool } from '../tool';
import { getShapeHandleHit, getShapeHandleRadius, hitTestImport, hitTestShape } from './handles';
import { dragImport, startImportGesture, type ImportGesture } from './import-gesture';
import type { Selection } from './selection';
import { dragShape, startShapeGesture, type ShapeGesture, type ShapeGestureMode } from './shape-gesture';

/** Room kept below whatever is moved past the page's end, page units. */
export const SPACE_BELOW = 180;

export interface SelectContext {
  model: BoardModel;
  selection: Selection;
  /** Zoom × display scale: screen pixels per page unit. */
  scale(): number;
  pageWidth(): number;
  /** A shape gesture begins (the view may show the shape on a preview instead) and ends. */
  shapeGestureStarted?(id: string): void;
  shapeGestureEnded?(): void;
}

const MODE_OF_HANDLE: Record<string, ShapeGestureMode> = { rotate: 'rotate', endpoint: 'endpoint', vertex: 'vertex', resize: 'resize' };

export class SelectTool implements Tool {
  readonly name = 'select';
  readonly cursor = 'default';
  private edit: Edit | null = null;
  private shapeGesture: ShapeGesture | null = null;
  private importGesture: ImportGesture | null = null;

  constructor(private readonly context: SelectContext) {}

  down(sample: RawSample): boolean {
    const { model, selection } = this.context;
    const point = { x: sample.x, y: sample.y };
    const scale = this.context.scale();
    const radius = getShapeHandleRadius(sample.pointerType, scale);
    const page = model.page;

    // Shapes first: a shape over an imported item always wins.
    const selected = selection.shape;
    const handle = selected ? getShapeHandleHit(point, selected, radius, scale) : null;
    const shape = handle?.type ? selected : hitTestShape(point, page.shapes);
    if (shape) {
      selection.selectShape(shape.id);
      this.edit = model.begin({ keepStep: true });
      const mode = handle?.type ? MODE_OF_HANDLE[handle.type] : 'move';
      this.shapeGesture = startShapeGesture(shape, mode, handle?.type ? handle.index : -1, point);
      this.context.shapeGestureStarted?.(shape.id);
      return true;
    }

    const item = selection.importItem;
    const atCorner = item && Math.hypot(point.x - (item.x + item.width), point.y - (item.y + item.height)) <= radius;
    const target = atCorner ? item : hitTestImport(point, page.imports);
    if (!target) {
      selection.clear();
      return false;
    }
    selection.selectImport(target.assetId);
    this.edit = model.begin({ keepStep: true });
    this.importGesture = startImportGesture(page, target, atCorner ? 'resize' : 'move', point);
    return true;
  }

  move(samples: RawSample[]): void {
    const edit = this.edit;
    const last = samples[samples.length - 1];
    if (!edit || !last) return;
    const point = { x: last.x, y: last.y };
    if (this.shapeGesture) this.moveShape(edit, this.shapeGesture, point);
    else if (this.importGesture) this.moveImport(edit, this.importGesture, point);
    edit.publish();
  }

  up(final: RawSample | null): void {
    if (final) this.move([final]);
    this.end();
  }

  cancel(final: RawSample | null): void {
    this.up(final);
  }

  abort(_mode: AbortMode): void {
    // What the drag did so far stays: it is what the user saw.
    this.end();
  }

  private end(): void {
    // The preview ends first, so the committed layer follows the final change itself.
    if (this.shapeGesture) this.context.shapeGestureEnded?.();
    this.edit?.commit();
    this.edit = null;
    this.shapeGesture = null;
    this.importGesture = null;
  }

  private moveShape(edit: Edit, gesture: ShapeGesture, point: { x: number; y: number }): void {
    const shapes = edit.page.shapes;
    const index = shapes.findIndex((shape) => shape?.id === gesture.origin.id);
    if (index < 0) return;
    const changed: ShapeRecord = dragShape(gesture, point, this.context.pageWidth());
    edit.replaceShapes(shapes.map((shape, i) => (i === index ? changed : shape)));
    const bounds = getShapeBounds(changed);
    this.growTo(edit, bounds.y + bounds.height);
  }

  private moveImport(edit: Edit, gesture: ImportGesture, point: { x: number; y: number }): void {
    const items = edit.page.imports;
    const placed = dragImport(gesture, point, this.context.pageWidth(), items);
    const next: ImportItem[] = items.map((item) => {
      const place = placed.get(item?.assetId);
      return place ? { ...item, ...place } : item;
    });
    edit.replaceImports(next);
    this.growTo(edit, Math.max(...next.map((item) => item.y + item.height)));
  }

  /** Makes the page long enough to keep room below `bottom`. */
  private growTo(edit: Edit, bottom: number): void {
    if (Number.isFinite(bottom) && bottom > edit.page.height - SPACE_BELOW) edit.setHeight(bottom + SPACE_BELOW);
  }
}
