// Scrolling and zooming the board with pointers that do not write: fingers
// while pen-only writing is on, and the pen with its barrel button held.
// One finger (or the pen) drags the page along; two fingers also pinch,
// zooming about the point between them.

export interface NavigationContext {
  scrollArea: HTMLElement;
  zoom(): number;
  /** Zooms to `value` (clamped by the board) keeping the page point under (clientX, clientY). */
  zoomAt(value: number, clientX: number, clientY: number): void;
}

interface Point {
  x: number;
  y: number;
}

export class BoardNavigation {
  private readonly points = new Map<number, Point>();
  /** The two fingers' spread and the zoom when the pinch began. */
  private pinch: { spread: number; zoom: number } | null = null;

  constructor(private readonly context: NavigationContext) {}

  /** Whether this pointer drags the board now. */
  owns(pointerId: number): boolean {
    return this.points.has(pointerId);
  }

  get active(): boolean {
    return this.points.size > 0;
  }

  down(event: PointerEvent): void {
    this.points.set(event.pointerId, { x: event.clientX, y: event.clientY });
    this.startPinch();
  }

  move(event: PointerEvent): void {
    const point = this.points.get(event.pointerId);
    if (!point) return;
    const before = this.centre();
    point.x = event.clientX;
    point.y = event.clientY;
    const after = this.centre();
    // The page follows the fingers: dragging down shows what is above.
    const scroll = this.context.scrollArea;
    scroll.scrollLeft -= after.x - before.x;
    scroll.scrollTop -= after.y - before.y;
    const spread = this.spread();
    if (this.pinch && spread > 0) this.context.zoomAt((this.pinch.zoom * spread) / this.pinch.spread, after.x, after.y);
  }

  up(event: PointerEvent): void {
    if (!this.points.delete(event.pointerId)) return;
    this.startPinch();
  }

  /** Lets go of every pointer: a pen came down to write. */
  cancel(): void {
    this.points.clear();
    this.pinch = null;
  }

  // A finger more or less starts the pinch afresh from where the fingers are.
  private startPinch(): void {
    const spread = this.spread();
    this.pinch = spread > 0 ? { spread, zoom: this.context.zoom() } : null;
  }

  /** The distance between the first two pointers; 0 with fewer. */
  private spread(): number {
    const [a, b] = this.points.values();
    return a && b ? Math.hypot(a.x - b.x, a.y - b.y) : 0;
  }

  private centre(): Point {
    const [a, b] = this.points.values();
    return b ? { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 } : { x: a.x, y: a.y };
  }
}

const BARREL_BUTTON = 2;

/**
 * Whether a press moves the board rather than writing: a finger while
 * pen-only writing is on, and a pen pressed with its barrel button held
 * (platforms report the barrel as the secondary button).
 */
export function navigatesBoard(event: Pick<PointerEvent, 'pointerType' | 'button' | 'buttons'>, penOnly: boolean): boolean {
  if (event.pointerType === 'touch') return penOnly;
  return event.pointerType === 'pen' && (event.button === BARREL_BUTTON || (event.buttons & BARREL_BUTTON) !== 0);
}
