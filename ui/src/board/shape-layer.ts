// The committed shapes of the active page: one SVG path per shape, drawn
// after every stroke. Like the stroke layer it follows the model's changes
// by record identity: a moved or reshaped shape is a new record, so only its
// own path is redrawn, whatever else the page holds. Outlines keep their
// width in the page element's pixels at every zoom (non-scaling stroke).
import type { BoardChange } from '../model/board-change';
import type { PageRecord, ShapeRecord } from '../model/records';
import { getShapePathData, getShapeStrokeStyle } from './shapes';

const SVG_NS = 'http://www.w3.org/2000/svg';

export class ShapeLayer {
  private shown: ShapeRecord[] = [];
  private readonly paths = new Map<ShapeRecord, SVGPathElement>();
  /** Shapes whose committed path is hidden while a transform preview shows them. */
  private readonly hidden = new Set<string>();

  /** The shape shown on the live path while it is being moved or reshaped, and its pending frame. */
  private previewId: string | null = null;
  private previewFrame = 0;

  constructor(
    private readonly group: SVGGElement,
    private readonly activePage: () => PageRecord,
    /** The ink colour, for shapes that carry none. */
    private readonly inkColor: () => string,
    /** The live shape path of the transform preview. */
    private readonly livePath: SVGPathElement | null = null,
  ) {}

  /** Follows one change of the board: only an edit of the page's shapes touches the layer. */
  follow(change: BoardChange): void {
    if (change.type === 'edited' && !change.pageFields.has('shapes')) return;
    // While a preview runs, the moved shape is drawn on the live path once a frame; the layer waits.
    if (this.previewId !== null && change.type === 'edited' && !change.final) {
      this.schedulePreview();
      return;
    }
    this.sync();
  }

  /**
   * The transform preview: while the shape `id` is moved or reshaped, its
   * committed path is hidden and the live path shows it, redrawn at most once
   * a frame; the committed layer is not touched until `endPreview`.
   */
  beginPreview(id: string): void {
    this.previewId = id;
    this.setHidden(id, true);
    this.drawPreview();
  }

  endPreview(): void {
    const id = this.previewId;
    if (id === null) return;
    if (this.previewFrame) cancelAnimationFrame(this.previewFrame);
    this.previewFrame = 0;
    this.previewId = null;
    this.setHidden(id, false);
    if (this.livePath) {
      this.livePath.setAttribute('d', '');
      for (const name of ['stroke', 'stroke-width', 'fill']) this.livePath.removeAttribute(name);
    }
    this.sync();
  }

  private schedulePreview(): void {
    if (this.previewFrame) return;
    this.previewFrame = requestAnimationFrame(() => {
      this.previewFrame = 0;
      this.drawPreview();
    });
  }

  private drawPreview(): void {
    const shape = this.activePage().shapes.find((candidate) => candidate?.id === this.previewId);
    if (!this.livePath || !shape) return;
    this.livePath.setAttribute('d', getShapePathData(shape));
    applyShapeStyle(this.livePath, shape, this.inkColor());
  }

  /** Brings the layer in line with the active page, redrawing only shapes that are new records. */
  sync(): void {
    const shapes = Array.isArray(this.activePage().shapes) ? this.activePage().shapes : [];
    const wanted = new Set<ShapeRecord>(shapes);
    for (const [shape, path] of this.paths) {
      if (wanted.has(shape)) continue;
      path.remove();
      this.paths.delete(shape);
    }
    let cursor = this.group.firstElementChild;
    for (const shape of shapes) {
      let path = this.paths.get(shape);
      if (!path) {
        const made = this.newPath(shape);
        if (!made) continue;
        this.paths.set(shape, made);
        path = made;
      }
      path.style.visibility = typeof shape.id === 'string' && this.hidden.has(shape.id) ? 'hidden' : '';
      if (path === cursor) cursor = cursor.nextElementSibling;
      else this.group.insertBefore(path, cursor);
    }
    this.shown = shapes.slice();
  }

  /** Hides or shows the committed path of the shape `id` (while the live path shows it instead). */
  setHidden(id: string, hidden: boolean): void {
    if (hidden) this.hidden.add(id);
    else this.hidden.delete(id);
    for (const shape of this.shown) {
      if (shape.id === id) this.paths.get(shape)?.style.setProperty('visibility', hidden ? 'hidden' : '');
    }
  }

  /** The path of the shape `id`, if the layer shows one. */
  pathOf(id: string): SVGPathElement | null {
    const shape = this.shown.find((candidate) => candidate.id === id);
    return shape ? this.paths.get(shape) ?? null : null;
  }

  private newPath(shape: ShapeRecord): SVGPathElement | null {
    if (typeof shape !== 'object' || shape === null) return null;
    const d = getShapePathData(shape);
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute('class', 'standard-shape');
    if (typeof shape.id === 'string') path.dataset.shapeId = shape.id;
    path.setAttribute('d', d);
    applyShapeStyle(path, shape, this.inkColor());
    return path;
  }
}

/** The outline style of a shape on an SVG path: no fill, its colour and width, round ends and joins. */
export function applyShapeStyle(path: SVGPathElement, shape: ShapeRecord, inkColor: string): void {
  const style = getShapeStrokeStyle(shape, inkColor);
  path.setAttribute('fill', 'none');
  path.setAttribute('stroke', style.color);
  path.setAttribute('stroke-width', String(style.width));
  path.setAttribute('stroke-linecap', style.lineCap);
  path.setAttribute('stroke-linejoin', style.lineJoin);
}
