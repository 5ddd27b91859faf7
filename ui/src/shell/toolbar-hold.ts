// A pen or a finger resting on some rail buttons opens their menu, the way a
// mouse user opens it with a click. After the menu has opened, the click the
// platform delivers at the release must not toggle it shut again, so that one
// click is swallowed. A mouse press never opens anything here.

/** How long a pen or finger rests on a button to open its menu. */
export const TOOLBAR_HOLD_MS = 520;
/** How far (screen pixels, straight-line) it may wander meanwhile. */
export const TOOLBAR_HOLD_SLOP_PX = 12;
/** The rail buttons with a menu behind a long press (the eraser keeps its own). */
export const TOOLBAR_HOLD_BUTTONS: readonly string[] = ['penTool', 'shapeTool', 'inkColorBtn', 'brushSizeBtn', 'canvasBtn'];

export interface HoldPointer {
  pointerId: number;
  pointerType: string;
  clientX: number;
  clientY: number;
}

/** The clock the hold runs on; tests pass a fake one. */
export interface HoldTimers {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const pageTimers: HoldTimers = {
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

export class ToolbarHold {
  private pending: { pointerId: number; buttonId: string; x: number; y: number; timer: unknown } | null = null;
  /** The button whose next click answers a long press that already opened its menu. */
  private swallowClickOn: string | null = null;

  /** `openMenu` answers whether the button's menu is open afterwards. */
  constructor(
    private readonly openMenu: (buttonId: string) => boolean,
    private readonly timers: HoldTimers = pageTimers,
  ) {}

  /** A press on the rail, over `buttonId` (null between buttons). */
  start(event: HoldPointer, buttonId: string | null): void {
    this.cancel();
    // A new press is a new gesture: a click still owed by an older one (a
    // finger's long press may end without any click) must not eat this one.
    this.swallowClickOn = null;
    if (event.pointerType !== 'pen' && event.pointerType !== 'touch') return;
    if (buttonId === null || !TOOLBAR_HOLD_BUTTONS.includes(buttonId)) return;
    const timer = this.timers.setTimeout(() => this.fire(), TOOLBAR_HOLD_MS);
    this.pending = { pointerId: event.pointerId, buttonId, x: event.clientX, y: event.clientY, timer };
  }

  /** A move anywhere: the pressing pointer wandering too far gives up the hold. */
  move(event: HoldPointer): void {
    const pending = this.pending;
    if (!pending || event.pointerId !== pending.pointerId) return;
    if (Math.hypot(event.clientX - pending.x, event.clientY - pending.y) > TOOLBAR_HOLD_SLOP_PX) this.cancel();
  }

  /** A release or cancel of any pointer anywhere ends a hold that has not fired. */
  cancel(): void {
    if (this.pending) this.timers.clearTimeout(this.pending.timer);
    this.pending = null;
  }

  get holding(): boolean {
    return this.pending !== null;
  }

  /**
   * A click on the rail (on `buttonId`, or null between buttons): answers
   * whether it is the one after a long press, to be swallowed. Any click
   * settles what was owed.
   */
  takeClick(buttonId: string | null): boolean {
    const swallow = this.swallowClickOn !== null && this.swallowClickOn === buttonId;
    this.swallowClickOn = null;
    return swallow;
  }

  private fire(): void {
    const buttonId = this.pending!.buttonId;
    this.pending = null;
    if (this.openMenu(buttonId)) this.swallowClickOn = buttonId;
  }
}

/** The id of the rail button an event happened on, if any. */
export function railButtonId(target: EventTarget | null): string | null {
  const button = target instanceof Element ? target.closest<HTMLElement>('.tool-rail button') : null;
  return button?.id || null;
}

/** The board's operations the rail's listeners call. */
export interface ToolbarHoldFacade {
  startToolbarHold(event: PointerEvent): void;
  moveToolbarHold(event: PointerEvent): void;
  cancelToolbarHold(): void;
}

/** Wires the rail's presses, the moves and releases anywhere, and the swallowed click. */
export function bindToolbarHold(rail: HTMLElement, facade: ToolbarHoldFacade, hold: ToolbarHold): void {
  rail.addEventListener('pointerdown', (event) => facade.startToolbarHold(event));
  // Capture phase: the board's own pointer handling must not hide a move or a release from the hold.
  window.addEventListener('pointermove', (event) => facade.moveToolbarHold(event), true);
  for (const type of ['pointerup', 'pointercancel']) window.addEventListener(type, () => facade.cancelToolbarHold(), true);
  // Captured on the rail, so that no button sees the click that follows a long press.
  rail.addEventListener('click', (event) => {
    if (!hold.takeClick(railButtonId(event.target))) return;
    event.preventDefault();
    event.stopImmediatePropagation();
  }, true);
  // A finger's long press would otherwise bring up the platform's menu.
  rail.addEventListener('contextmenu', (event) => event.preventDefault());
}
