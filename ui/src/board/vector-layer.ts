// The committed layer: one SVG path per committed stroke of the active page,
// in page order (later strokes over earlier ones). It follows the model's
// changes by record identity: new strokes get their paths, strokes gone from
// the page lose theirs, and every other path element stays where it is. A
// stroke that comes back (undo, redo) gets its old element again, so neither
// its geometry nor the rest of the layer is built anew. Nothing here changes
// records.
import { createStrokePath } from '../ink/render';
import type { BoardChange } from '../model/board-change';
import type { PageRecord, StrokeRecord } from '../model/records';

export class VectorLayer {
  /** The stroke records the layer shows, in order. */
  private shown: StrokeRecord[] = [];
  /** Each stroke's element, also while it is off the page (history may bring it back). */
  private pathsByStroke = new WeakMap<object, SVGPathElement>();
  private readonly strokeOfPath = new WeakMap<Element, StrokeRecord>();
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

  /** Forgets every element: the next sync builds the layer afresh (path text stays cached). */
  invalidate(): void {
    this.pathsByStroke = new WeakMap();
    this.shown = [];
    this.pathsById.clear();
    this.group.replaceChildren();
  }

  /** Follows one change of the board. */
  follow(change: BoardChange): void {
    // An erasure on the page shown takes its elements away directly.
    if (change.type === 'edited' && change.removed.length && change.page === this.activePage()) this.remove(change.removed);
    this.sync();
  }

  private remove(strokes: readonly StrokeRecord[]): void {
    const gone = new Set<object>(strokes);
    for (const stroke of strokes) {
      const path = this.pathsByStroke.get(stroke);
      if (!path?.parentNode) continue;
      path.remove();
      if (typeof stroke.id === 'string' && this.pathsById.get(stroke.id) === path) this.pathsById.delete(stroke.id);
    }
    this.shown = this.shown.filter((stroke) => !gone.has(stroke));
  }

  /** Brings the layer in line with the active page, touching only what differs. */
  sync(): void {
    const strokes = this.activePage().strokes;
    if (this.onlyGrew(strokes)) this.append(strokes.slice(this.shown.length));
    else this.reconcile(strokes);
    this.shown = strokes.slice();
  }

  /** Whether the page holds what is shown plus strokes at its end (a pen commit). */
  private onlyGrew(strokes: readonly StrokeRecord[]): boolean {
    const shown = this.shown;
    if (strokes.length < shown.length || this.group.childElementCount !== shown.length) return false;
    for (let i = 0; i < shown.length; i++) if (strokes[i] !== shown[i]) return false;
    return true;
  }

  private append(strokes: readonly StrokeRecord[]): void {
    if (!strokes.length) return;
    const added = document.createDocumentFragment();
    for (const stroke of strokes) added.appendChild(this.pathFor(stroke));
    this.group.appendChild(added);
  }

  /**
   * Removes the elements of strokes no longer on the page and puts every
   * stroke's element in page order, moving or inserting only where the
   * order differs.
   */
  private reconcile(strokes: readonly StrokeRecord[]): void {
    const group = this.group;
    const wanted = new Set<object>(strokes);
    for (const child of Array.from(group.children)) {
      const stroke = this.strokeOfPath.get(child);
      if (stroke && wanted.has(stroke)) continue;
      child.remove();
      if (stroke && typeof stroke.id === 'string' && this.pathsById.get(stroke.id) === child) this.pathsById.delete(stroke.id);
    }
    const placed = new Set<SVGPathElement>();
    let cursor = group.firstElementChild;
    let tail: DocumentFragment | null = null;
    for (const stroke of strokes) {
      let path = this.pathFor(stroke);
      // The same record twice on a page gets a second element of its own.
      if (placed.has(path)) path = this.newPath(stroke, false);
      placed.add(path);
      if (path === cursor) {
        cursor = cursor.nextElementSibling;
      } else if (cursor) {
        group.insertBefore(path, cursor);
      } else {
        (tail ??= document.createDocumentFragment()).appendChild(path);
      }
      if (typeof stroke.id === 'string') this.pathsById.set(stroke.id, path);
    }
    if (tail) group.appendChild(tail);
  }

  private pathFor(stroke: StrokeRecord): SVGPathElement {
    return this.pathsByStroke.get(stroke) ?? this.newPath(stroke, true);
  }

  private newPath(stroke: StrokeRecord, remember: boolean): SVGPathElement {
    const path = createStrokePath(stroke, this.svg);
    if (remember) this.pathsByStroke.set(stroke, path);
    this.strokeOfPath.set(path, stroke);
    if (typeof stroke.id === 'string') this.pathsById.set(stroke.id, path);
    return path;
  }
}
