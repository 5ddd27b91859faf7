// The committed layer: one SVG path per committed stroke of the active page,
// in page order (later strokes over earlier ones). It follows the model's
// changes by record identity: new strokes get their paths, strokes gone from
// the page lose theirs, and every other path element stays where it is. A
// stroke that comes back (undo, redo) gets its old element again, so neither
// its geometry nor the rest of the layer is built anew. Nothing here changes
// records.
//
// Outlining a stroke is the costly part of a path. When a change brings many
// strokes never outlined before (a board opened), every element is placed at
// once, the strokes in view are outlined first (as many as fit a short
// budget at once, so the first frame shows them) and the rest a short slice
// of time after another, so the page never stops answering the pen for long.
import { createStrokePath, hasStrokeGeometry, setStrokeGeometry } from '../ink/render';
import type { BoardChange } from '../model/board-change';
import type { PageRecord, StrokeRecord } from '../model/records';
import type { PageRect } from './layout';

/** Up to this many new outlines in one change are made at once. */
const OUTLINE_AT_ONCE = 120;
/** Time spent outlining per task while the rest of a large board is outlined. */
const SLICE_MS = 8;
/**
 * Time spent at once on the strokes in view when a large board appears, so
 * that its first frame shows them: a page of handwriting in view fits.
 */
const IN_VIEW_MS = 32;

/**
 * A rough box around a stroke's ink in page units, from every eighth point
 * and the last (it only decides what is outlined first); null when it has no
 * usable points.
 */
function roughBounds(stroke: StrokeRecord): PageRect | null {
  const points = Array.isArray(stroke.points) && stroke.points.length ? stroke.points : stroke.rawPoints;
  if (!Array.isArray(points) || !points.length) return null;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  const last = points.length - 1;
  for (let i = 0; i <= last; i = i < last && i + 8 > last ? last : i + 8) {
    const x = points[i]?.x;
    const y = points[i]?.y;
    if (typeof x !== 'number' || typeof y !== 'number' || !Number.isFinite(x) || !Number.isFinite(y)) continue;
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    if (y < minY) minY = y;
    if (y > maxY) maxY = y;
  }
  if (minX > maxX) return null;
  // Nibs and tapers reach past the centre line by a few sizes; the skipped points by a few more units.
  const size = Number(stroke.size);
  const margin = 24 + 3 * (Number.isFinite(size) && size > 0 ? size : 2);
  return { x: minX - margin, y: minY - margin, width: maxX - minX + 2 * margin, height: maxY - minY + 2 * margin };
}

const overlaps = (a: PageRect, b: PageRect): boolean =>
  a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

interface Waiting {
  path: SVGPathElement;
  stroke: StrokeRecord;
}

export class VectorLayer {
  /** The stroke records the layer shows, in order. */
  private shown: StrokeRecord[] = [];
  /** Each stroke's element, also while it is off the page (history may bring it back). */
  private pathsByStroke = new WeakMap<object, SVGPathElement>();
  private readonly strokeOfPath = new WeakMap<Element, StrokeRecord>();
  /** Paths by stroke id (older boards may repeat an id: the last one wins). */
  readonly pathsById = new Map<string, SVGPathElement>();
  /** Elements placed without their outline yet, outlined from `next` on. */
  private waiting: Waiting[] = [];
  private next = 0;
  private sliceTimer: ReturnType<typeof setTimeout> | 0 = 0;
  /** Set while a sync places more new strokes than are outlined at once. */
  private deferring = false;

  constructor(
    private readonly svg: SVGSVGElement,
    private readonly group: SVGGElement,
    private readonly activePage: () => PageRecord,
    /** The part of the page in view, in page units (outlined first); null when unknown. */
    private readonly visibleArea: () => PageRect | null = () => null,
  ) {}

  /** How many elements still wait for their outline. */
  get waitingCount(): number {
    return this.waiting.length - this.next;
  }

  /** How many paths the layer shows. */
  get shownCount(): number {
    return this.shown.length;
  }

  /** Forgets every element: the next sync builds the layer afresh (path text stays cached). */
  invalidate(): void {
    this.complete();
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
    let fresh = 0;
    for (const stroke of strokes) if (!this.pathsByStroke.has(stroke) && !hasStrokeGeometry(stroke)) fresh++;
    this.deferring = fresh > OUTLINE_AT_ONCE;
    try {
      if (this.onlyGrew(strokes)) this.append(strokes.slice(this.shown.length));
      else this.reconcile(strokes);
    } finally {
      this.deferring = false;
    }
    this.shown = strokes.slice();
    if (this.waitingCount) this.outlineVisibleFirst();
  }

  /** Outlines every element still waiting, now (before the layer is read as a whole). */
  complete(): void {
    if (this.sliceTimer) clearTimeout(this.sliceTimer);
    this.sliceTimer = 0;
    this.outlineWaiting(Infinity);
  }

  /** Puts the waiting strokes in view first, outlines a slice of them now and the rest later. */
  private outlineVisibleFirst(): void {
    const area = this.visibleArea();
    if (area) {
      const now: Waiting[] = [];
      const later: Waiting[] = [];
      for (let i = this.next; i < this.waiting.length; i++) {
        const item = this.waiting[i];
        const bounds = roughBounds(item.stroke);
        (bounds && overlaps(bounds, area) ? now : later).push(item);
      }
      this.waiting = now.concat(later);
      this.next = 0;
      this.outlineWaiting(performance.now() + IN_VIEW_MS, now.length);
    }
    this.scheduleSlice();
  }

  private scheduleSlice(): void {
    if (this.sliceTimer || !this.waitingCount) return;
    this.sliceTimer = setTimeout(() => {
      this.sliceTimer = 0;
      this.outlineWaiting(performance.now() + SLICE_MS);
      this.scheduleSlice();
    }, 0);
  }

  /** Outlines waiting elements in order until the time `until`, or until `count` are done. */
  private outlineWaiting(until: number, count = Infinity): void {
    const end = Math.min(this.waiting.length, this.next + count);
    while (this.next < end && performance.now() < until) {
      const { path, stroke } = this.waiting[this.next++];
      setStrokeGeometry(path, stroke);
    }
    if (this.next >= this.waiting.length) {
      this.waiting = [];
      this.next = 0;
    }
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
    const defer = this.deferring && !hasStrokeGeometry(stroke);
    const path = createStrokePath(stroke, this.svg, !defer);
    if (defer) this.waiting.push({ path, stroke });
    if (remember) this.pathsByStroke.set(stroke, path);
    this.strokeOfPath.set(path, stroke);
    if (typeof stroke.id === 'string') this.pathsById.set(stroke.id, path);
    return path;
  }
}
