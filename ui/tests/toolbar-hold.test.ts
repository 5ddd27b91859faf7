import { beforeEach, describe, expect, it } from 'vitest';
import { ToolbarHold, type HoldPointer, type HoldTimers } from '../src/shell/toolbar-hold';

/** A clock that moves only when told to. */
class FakeClock implements HoldTimers {
  now = 0;
  private timers = new Map<number, { at: number; run: () => void }>();
  private nextId = 1;

  setTimeout(run: () => void, ms: number): number {
    const id = this.nextId++;
    this.timers.set(id, { at: this.now + ms, run });
    return id;
  }

  clearTimeout(handle: unknown): void {
    this.timers.delete(handle as number);
  }

  advance(ms: number): void {
    const until = this.now + ms;
    for (;;) {
      const due = [...this.timers].filter(([, t]) => t.at <= until).sort((a, b) => a[1].at - b[1].at)[0];
      if (!due) break;
      this.timers.delete(due[0]);
      this.now = due[1].at;
      due[1].run();
    }
    this.now = until;
  }
}

const at = (x: number, y: number, pointerType = 'pen', pointerId = 1): HoldPointer => ({ pointerId, pointerType, clientX: x, clientY: y });

let clock: FakeClock;
let opened: string[];
let hold: ToolbarHold;

beforeEach(() => {
  clock = new FakeClock();
  opened = [];
  hold = new ToolbarHold((id) => {
    opened.push(id);
    return true;
  }, clock);
});

describe('a pen or finger resting on a rail button', () => {
  it.each([
    ['pen held 519 ms', 'pen', 519, []],
    ['pen held 520 ms', 'pen', 520, ['penTool']],
    ['finger held 520 ms', 'touch', 520, ['penTool']],
    ['mouse held 2 s', 'mouse', 2000, []],
  ] as const)('%s', (_name, pointerType, ms, expected) => {
    hold.start(at(100, 100, pointerType), 'penTool');
    clock.advance(ms);
    expect(opened).toEqual(expected);
  });

  it.each(['penTool', 'shapeTool', 'inkColorBtn', 'brushSizeBtn', 'canvasBtn'])('opens the menu of %s', (id) => {
    hold.start(at(0, 0), id);
    clock.advance(520);
    expect(opened).toEqual([id]);
  });

  it.each(['eraserTool', 'selectTool', 'importBtn', null])('leaves %s alone', (id) => {
    hold.start(at(0, 0, 'touch'), id);
    clock.advance(1000);
    expect(opened).toEqual([]);
    expect(hold.holding).toBe(false);
  });

  it.each([
    ['12 px along x', 112, 100, ['canvasBtn']],
    ['11.9 px on a diagonal (8.4, 8.4)', 108.4, 108.4, ['canvasBtn']],
    ['12 px back along y', 100, 88, ['canvasBtn']],
    ['13 px along y', 100, 87, []],
    ['13 px on a diagonal (5, 12)', 105, 112, []],
  ] as const)('a drift of %s', (_name, x, y, expected) => {
    hold.start(at(100, 100, 'touch'), 'canvasBtn');
    clock.advance(300);
    hold.move(at(x, y, 'touch'));
    clock.advance(300);
    expect(opened).toEqual(expected);
  });

  it('counts the drift from the press, not from the last move', () => {
    hold.start(at(100, 100), 'inkColorBtn');
    hold.move(at(108, 100));
    hold.move(at(114, 100));
    clock.advance(520);
    expect(opened).toEqual([]);
  });

  it('ignores other pointers wandering', () => {
    hold.start(at(100, 100, 'touch', 7), 'brushSizeBtn');
    hold.move(at(400, 400, 'touch', 8));
    clock.advance(520);
    expect(opened).toEqual(['brushSizeBtn']);
  });

  it('gives up at any release or cancel before it fires', () => {
    hold.start(at(100, 100), 'shapeTool');
    clock.advance(519);
    hold.cancel();
    clock.advance(1000);
    expect(opened).toEqual([]);
  });

  it('a second press restarts the wait', () => {
    hold.start(at(100, 100), 'penTool');
    clock.advance(400);
    hold.start(at(100, 200), 'shapeTool');
    clock.advance(400);
    expect(opened).toEqual([]);
    clock.advance(120);
    expect(opened).toEqual(['shapeTool']);
  });
});

describe('the click after a long press', () => {
  it('is swallowed once, and only on the held button', () => {
    hold.start(at(0, 0), 'penTool');
    clock.advance(520);
    expect(hold.takeClick('penTool')).toBe(true);
    expect(hold.takeClick('penTool')).toBe(false);
  });

  it('is not owed after a press released early', () => {
    hold.start(at(0, 0), 'penTool');
    clock.advance(300);
    hold.cancel();
    expect(hold.takeClick('penTool')).toBe(false);
  });

  it('a click elsewhere on the rail passes and settles the debt', () => {
    hold.start(at(0, 0), 'inkColorBtn');
    clock.advance(520);
    expect(hold.takeClick('brushSizeBtn')).toBe(false);
    expect(hold.takeClick('inkColorBtn')).toBe(false);
  });

  it('a new press forgets a click owed by a long press that ended without one', () => {
    hold.start(at(0, 0, 'touch'), 'canvasBtn');
    clock.advance(520);
    hold.start(at(0, 0, 'mouse'), 'canvasBtn');
    expect(hold.takeClick('canvasBtn')).toBe(false);
  });

  it('is not owed when nothing opened', () => {
    const none = new ToolbarHold(() => false, clock);
    none.start(at(0, 0), 'penTool');
    clock.advance(520);
    expect(none.takeClick('penTool')).toBe(false);
  });
});
