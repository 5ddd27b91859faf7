// Pen-only writing: with the setting on, fingers scroll and pinch-zoom the
// board and never write, while the pen and the mouse write as before. The
// pen's barrel button drags the board whatever the setting.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { captureToasts, readStrokes, toasts, useBoardSession, type Board } from './board-session';
import { wave } from './input';

const session = useBoardSession();

const PEN_ONLY = JSON.stringify({ penOnly: true });

const scrollTop = (page: Page) => page.evaluate(() => document.getElementById('canvasScroll')!.scrollTop);
const zoom = (page: Page) => page.evaluate(() => window.quillexApp!.viewport.zoom);

/** A straight drag in steps, from (x, y0) to (x, y1). */
function drag(x: number, y0: number, y1: number, steps = 12) {
  return Array.from({ length: steps + 1 }, (_, i) => ({ x, y: y0 + ((y1 - y0) * i) / steps }));
}

/** Two fingers moving apart (or together) about a centre, horizontally. */
function pinch(centre: { x: number; y: number }, from: number, to: number, steps = 12) {
  const at = (sign: number) =>
    Array.from({ length: steps + 1 }, (_, i) => ({ x: centre.x + sign * (from + ((to - from) * i) / steps), y: centre.y }));
  return [at(-1), at(1)] as const;
}

/** The page point (in page units) under a point of the screen. */
const pagePointAt = (page: Page, x: number, y: number) =>
  page.evaluate(([cx, cy]) => {
    const app = window.quillexApp!;
    const frame = document.querySelector('.paper-frame')!.getBoundingClientRect();
    const scale = app.viewport.displayScale * app.viewport.zoom;
    return { x: (cx - frame.left) / scale, y: (cy - frame.top) / scale };
  }, [x, y]);

async function settle(board: Board): Promise<void> {
  await board.page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

describe('pen-only writing', () => {
  it('on: one finger scrolls and writes nothing; the pen and the mouse still write', async () => {
    const board = await session.openBoard(PEN_ONLY);
    const x = board.box.x + 500;
    await board.input.touch(drag(x, board.box.y + 650, board.box.y + 250));
    await settle(board);
    expect(await readStrokes(board.page)).toHaveLength(0);
    const scrolled = await scrollTop(board.page);
    expect(scrolled).toBeGreaterThan(350);
    expect(scrolled).toBeLessThan(450);
    // Dragging down brings the top back.
    await board.input.touch(drag(x, board.box.y + 250, board.box.y + 500));
    expect(await scrollTop(board.page)).toBeCloseTo(scrolled - 250, -1);

    await board.input.stroke(wave(board.box.x + 300, board.box.y + 300, 200));
    await board.input.stroke(wave(board.box.x + 300, board.box.y + 420, 200), { pointerType: 'mouse' });
    const strokes = await readStrokes(board.page);
    expect(strokes.map((s) => s.points[0].pointerType)).toEqual(['pen', 'mouse']);
  });

  it('on: two fingers pinch-zoom about the point between them, within the zoom limits', async () => {
    const board = await session.openBoard(PEN_ONLY);
    const centre = { x: board.box.x + 500, y: board.box.y + 400 };
    const before = await pagePointAt(board.page, centre.x, centre.y);
    const [left, right] = pinch(centre, 100, 130);
    await board.input.twoFingers(left, right);
    await settle(board);
    expect(await zoom(board.page)).toBeCloseTo(1.3, 1);
    const after = await pagePointAt(board.page, centre.x, centre.y);
    expect(Math.abs(after.x - before.x)).toBeLessThan(4);
    expect(Math.abs(after.y - before.y)).toBeLessThan(4);
    expect(await board.page.textContent('#zoomResetBtn')).toContain('130%');

    // Far past the limits both ways: the board stops at its largest and smallest zoom.
    const [wideLeft, wideRight] = pinch(centre, 40, 300);
    await board.input.twoFingers(wideLeft, wideRight);
    expect(await zoom(board.page)).toBe(1.8);
    const [narrowLeft, narrowRight] = pinch(centre, 300, 30);
    await board.input.twoFingers(narrowLeft, narrowRight);
    expect(await zoom(board.page)).toBe(0.6);
    expect(await readStrokes(board.page)).toHaveLength(0);
  });

  it('on: a palm that lands while the pen writes moves nothing', async () => {
    const board = await session.openBoard(PEN_ONLY);
    const points = wave(board.box.x + 300, board.box.y + 300, 240);
    await board.input.press(points[0]);
    for (const p of points.slice(1, 20)) await board.input.move(p);
    await board.input.touch(drag(board.box.x + 700, board.box.y + 600, board.box.y + 300));
    for (const p of points.slice(20)) await board.input.move(p);
    await board.input.release(points[points.length - 1]);
    expect(await readStrokes(board.page)).toHaveLength(1);
    expect(await scrollTop(board.page)).toBe(0);
  });

  it('off (the default): a finger writes as before', async () => {
    const board = await session.openBoard();
    await board.input.touch(wave(board.box.x + 300, board.box.y + 300, 240));
    const strokes = await readStrokes(board.page);
    expect(strokes).toHaveLength(1);
    expect(strokes[0].points[0].pointerType).toBe('touch');
    expect(await scrollTop(board.page)).toBe(0);
  });

  it('is switched in the settings dialog, tells the user, and holds across a reload', async () => {
    const board = await session.openBoard();
    await captureToasts(board.page);
    await board.page.click('#settingsBtn');
    expect(await board.page.isChecked('#penOnlyToggle')).toBe(false);
    await board.page.click('text=仅用手写笔书写');
    expect(await board.page.isChecked('#penOnlyToggle')).toBe(true);
    expect(await toasts(board.page)).toContain('已开启仅用手写笔书写：手指可滚动和缩放画布');
    const stored = await board.page.evaluate(() => JSON.parse(localStorage.getItem('quillex-preferences-v1')!));
    expect(stored.penOnly).toBe(true);

    const again = await session.openBoard(undefined, { context: board.context });
    await again.page.click('#settingsBtn');
    expect(await again.page.isChecked('#penOnlyToggle')).toBe(true);
    await again.page.keyboard.press('Escape');
    await again.input.touch(drag(again.box.x + 500, again.box.y + 600, again.box.y + 300));
    expect(await readStrokes(again.page)).toHaveLength(0);
    expect(await scrollTop(again.page)).toBeGreaterThan(250);
  });
});

describe('the pen’s barrel button', () => {
  it('drags the board instead of writing, with the setting off', async () => {
    const board = await session.openBoard();
    const points = drag(board.box.x + 500, board.box.y + 650, board.box.y + 250).map((p) => ({ ...p, force: 0.5 }));
    await board.input.stroke(points, { pointerType: 'pen', button: 'right' });
    await settle(board);
    expect(await readStrokes(board.page)).toHaveLength(0);
    expect(await scrollTop(board.page)).toBeGreaterThan(350);
    // Without the button the pen writes where it is pressed.
    await board.input.stroke(wave(board.box.x + 300, board.box.y + 300, 200));
    expect(await readStrokes(board.page)).toHaveLength(1);
  });
});

describe('the board’s scroll bar', () => {
  const bar = (page: Page) =>
    page.evaluate(() => {
      const element = document.getElementById('boardScrollbarY')!;
      const thumb = element.firstElementChild!.getBoundingClientRect();
      return { shown: element.classList.contains('pressable'), thumb: { x: thumb.left + thumb.width / 2, y: thumb.top + thumb.height / 2, bottom: thumb.bottom } };
    });

  it('takes presses once a hovering pen comes beside the page near the edge; dragging its thumb with the pen scrolls and writes nothing', async () => {
    const board = await session.openBoard();
    const { page, input } = board;
    const area = (await page.locator('#boardArea').boundingBox())!;
    await input.hover({ x: area.x + area.width / 2, y: area.y + 300 });
    expect((await bar(page)).shown).toBe(false);
    // Writing along the edge, or hovering over the page there, does not bring it up.
    await input.stroke(wave(area.x + area.width - 200, area.y + 200, 150));
    const paper = (await page.locator('#paper').boundingBox())!;
    await input.hover({ x: paper.x + paper.width - 6, y: area.y + 300 });
    expect((await bar(page)).shown).toBe(false);

    await input.hover({ x: area.x + area.width - 4, y: area.y + 300 });
    const { shown, thumb } = await bar(page);
    expect(shown).toBe(true);
    await input.stroke(drag(thumb.x, thumb.y, thumb.y + 120).map((p) => ({ ...p, force: 0.5 })));
    expect(await scrollTop(page)).toBeGreaterThan(120);
    expect(await readStrokes(page)).toHaveLength(1);

    // A tap on the track below the thumb pages down, as the platform's bars do.
    const before = await scrollTop(page);
    const after = await bar(page);
    await input.hover({ x: thumb.x, y: after.thumb.bottom + 30 });
    await input.stroke([{ x: thumb.x, y: after.thumb.bottom + 30, force: 0.5 }]);
    const visible = await page.evaluate(() => document.getElementById('canvasScroll')!.clientHeight);
    expect((await scrollTop(page)) - before).toBeCloseTo(visible * 0.85, -1);
    expect(await readStrokes(page)).toHaveLength(1);
  });
});
