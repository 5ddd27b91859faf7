// The committed layer: one SVG path per committed stroke of the active page.
// It follows the model's changes: new strokes append their paths, erased
// strokes remove their own, and anything else (another page, undo, another
// board) brings the layer in line with the page in one replacement, so the
// layer never shows a half-built state. Nothing here changes records.
import { createStrokePath } from '../ink/render';
import type { BoardChange } from '../model/board-change';
import type { PageRecord, StrokeRecord } from '../model/records';

export class VectorLayer {
  /** The stroke records the layer shows, in order. */
  private shown: StrokeRecord[] = [];
  private shownPage: PageRecord | null = null;
  private pathsByStroke = new WeakMap<object, SVGPathElement>();
  /** Paths by stroke id (older boards may repeat an id: the last one wins). */
  readonly pathsById = new Map<string, SVGPathElement>();

  constructor(
    private readonly svg: SVGSVGElement,
    private readonly group: SVGGElement,
    private readonly activePage: () => PageRecord,
  ) {}

  /** How many paths the layer shows. */
  get shownCount(): number {
    return this.shown.length;
  }

  /** Forgets what is shown: the next sync rebuilds the layer from the page. */
  invalidate(): void {
    this.shownPage = null;
  }

  /** Follows one change of the board. */
  follow(change: BoardChange): void {
    if (change.type === 'edited' && change.page === this.shownPage && change.page === this.activePage()) {
      this.remove(change.removed);
    }
    this.sync();
  }

  /**
   * Brings the layer in line with the active page: a page that only gained
   * strokes at its end gets just their paths; anything else is rebuilt.
   */
  sync(): void {
    const page = this.activePage();
    const strokes = page.strokes;
    const shown = this.shown;
    const grewAtEnd =
      this.shownPage === page && strokes.length >= shown.length && shown.every((s, i) => strokes[i] === s) &&
      this.group.childElementCount === shown.length;
    if (grewAtEnd) {
      if (strokes.length === shown.length) return;
      const added = document.createDocumentFragment();
      for (let i = shown.length; i < strokes.length; i++) added.appendChild(this.pathFor(strokes[i]));
      this.group.appendChild(added);
    } else {
      this.pathsById.clear();
      const fragment = document.createDocumentFragment();
      for (const stroke of strokes) fragment.appendChild(this.pathFor(stroke));
      this.group.replaceChildren(fragment);
    }
    this.shown = strokes.slice();
    this.shownPage = page;
  }

  /** Takes strokes off the screen by removing their own paths (found by record, not id). */
  private remove(strokes: readonly StrokeRecord[]): void {
    if (!strokes.length) return;
    const gone = new Set<StrokeRecord>(strokes);
    for (const stroke of strokes) {
      const path = this.pathsByStroke.get(stroke);
      path?.remove();
      if (typeof stroke.id === 'string' && this.pathsById.get(stroke.id) === path) this.pathsById.delete(stroke.id);
    }
    this.shown = this.shown.filter((stroke) => !gone.has(stroke));
  }

  private pathFor(stroke: StrokeRecord): SVGPathElement {
    const path = createStrokePath(stroke, this.svg);
    if (typeof stroke.id === 'string') this.pathsById.set(stroke.id, path);
    this.pathsByStroke.set(stroke, path);
    return path;
  }
}
