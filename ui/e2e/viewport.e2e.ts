// The view of the page in headless Chromium, with real pointer and wheel
// input: a zoomed page can be scrolled sideways to both of its edges and
// written on there, Ctrl+wheel zooms about the pointer, going in and out of
// focus mode leaves the stored page as it was, and ink reaching past the
// page's edge stays visible.
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { readApp, readStrokes, useBoardSession } from './board-session';
import { darkPixels } from './input';

const { openBoard } = useBoardSession();
const app = readApp;

type Rect = { left: number; top: number; right: number; bottom: number; width: number; height: number };

/** The page's and the scroll area's boxes on screen. */
const boxes = (page: Page) => page.evaluate(() => {
  const els = window.quillexApp!.els;
  const plain = (r: DOMRect) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height });
  return { paper: plain(els.paper.getBoundingClientRect()), scroll: plain(els.canvasScroll.getBoundingClientRect()) };
}) as Promise<{ paper: Rect; scroll: Rect }>;

/** Scrolls the board area and waits until the scroll event has re-placed the live layer. */
async function scrollTo(page: Page, position: { left?: number; top?: number }): Promise<void> {
  await page.evaluate(({ left, top }) => {
    const scroll = window.quillexApp!.els.canvasScroll;
    if (left !== undefined) scroll.scrollLeft = left;
    if (top !== undefined) scroll.scrollTop = top;
  }, position);
  await page.waitForTimeout(150);
}

const focusOn = (page: Page) => page.evaluate(() => document.getElementById('appShell')!.classList.contains('immersive-mode'));

describe('zoom', () => {
  test('at 180 % the page scrolls sideways to both edges, and ink lands under the pointer there', async () => {
    const { page, input } = await openBoard();
    for (let i = 0; i < 8; i++) await page.click('#zoomInBtn');
    expect(await page.locator('#zoomLabel').textContent()).toBe('180%');
    await page.waitForTimeout(400);
    const width = await app<number>(page, 'app.logicalWidth');
    const edges = [
      { side: 'left', scrollLeft: 0, inset: 6 },
      { side: 'right', scrollLeft: 1e6, inset: -6 },
    ] as const;
    for (const edge of edges) {
      await scrollTo(page, { left: edge.scrollLeft });
      const { paper, scroll } = await boxes(page);
      // The page's edge is inside the scroll area, where the user can reach it.
      if (edge.side === 'left') expect(paper.left).toBeGreaterThanOrEqual(scroll.left - 0.5);
      else expect(paper.right).toBeLessThanOrEqual(scroll.right + 0.5);
      const x = edge.side === 'left' ? Math.max(paper.left, scroll.left) + edge.inset : Math.min(paper.right, scroll.right) + edge.inset;
      const top = scroll.top + 300;
      const band = { x: x - 12, y: top - 10, width: 24, height: 140 };
      const before = darkPixels(await page.screenshot({ clip: band }));
      await input.stroke(Array.from({ length: 13 }, (_, i) => ({ x, y: top + i * 10 })), { pointerType: 'mouse' });
      const stroke = (await readStrokes(page)).at(-1)!;
      const xs = stroke.points.map((p) => p.x);
      // Six pixels at 180 % are a few page units from the edge.
      if (edge.side === 'left') expect(Math.max(...xs)).toBeLessThan(8);
      else expect(Math.min(...xs)).toBeGreaterThan(width - 8);
      expect(Math.min(...xs)).toBeGreaterThan(0);
      expect(Math.max(...xs)).toBeLessThan(width);
      expect(darkPixels(await page.screenshot({ clip: band })) - before).toBeGreaterThan(100);
    }
  });

  test('Ctrl+wheel keeps the page point under the pointer where it is', async () => {
    const { page, input } = await openBoard();
    // A long page, scrolled a few screens down.
    await page.evaluate(() => {
      const quillex = window.quillexApp!;
      quillex.model.edit((edit) => edit.setHeight(9000), { undoable: false });
      quillex.resizeCanvas();
    });
    await scrollTo(page, { top: 3000 });
    const { scroll } = await boxes(page);
    const point = { x: scroll.left + 420, y: scroll.top + 380 };
    const tap = async () => {
      await input.stroke([point], { pointerType: 'mouse' });
      return (await readStrokes(page)).at(-1)!.rawPoints[0];
    };
    const before = await tap();
    for (let i = 0; i < 5; i++) await input.wheel(point, -100, { ctrl: true });
    expect(await page.locator('#zoomLabel').textContent()).toBe('140%');
    await page.waitForTimeout(400);
    const after = await tap();
    expect(Math.abs(after.x - before.x)).toBeLessThan(2);
    expect(Math.abs(after.y - before.y)).toBeLessThan(2);
    // Zooming back out returns to the same spot as well.
    for (let i = 0; i < 5; i++) await input.wheel(point, 100, { ctrl: true });
    expect(await page.locator('#zoomLabel').textContent()).toBe('100%');
    await page.waitForTimeout(400);
    const back = await tap();
    expect(Math.abs(back.x - before.x)).toBeLessThan(2);
    expect(Math.abs(back.y - before.y)).toBeLessThan(2);
  });
});

describe('focus mode', () => {
  test('going in and out of focus mode leaves the page height as stored, shown in whole frames', async () => {
    const { page } = await openBoard();
    const height = await app<number>(page, 'app.page.height');
    for (let i = 0; i < 4; i++) {
      const wasOn = await focusOn(page);
      await page.keyboard.press('f');
      await page.waitForFunction((on) => document.getElementById('appShell')!.classList.contains('immersive-mode') !== on, wasOn);
      await page.waitForTimeout(250);
      const [shown, frame] = await app<number[]>(page, '[app.logicalHeight, app.frameHeight]');
      expect(Math.abs(shown / frame - Math.round(shown / frame))).toBeLessThan(1e-9);
      expect(shown).toBeGreaterThanOrEqual(height);
      expect(await app<number>(page, 'app.page.height')).toBe(height);
    }
  });
});

describe('ink at the page edge', () => {
  test('a wide stroke along the left edge shows beyond the page', async () => {
    const { page, input } = await openBoard(JSON.stringify({ toolSizes: { pen: 24 } }));
    expect(await app(page, 'app.size')).toBe(24);
    const { paper } = await boxes(page);
    const outside = { x: paper.left - 10, y: paper.top + 200, width: 8, height: 200 };
    expect(outside.x).toBeGreaterThan(0);
    expect(darkPixels(await page.screenshot({ clip: outside }))).toBe(0);
    const x = paper.left + 1;
    await input.stroke(Array.from({ length: 21 }, (_, i) => ({ x, y: paper.top + 200 + i * 10 })), { pointerType: 'mouse' });
    expect(await app(page, 'app.page.strokes.length')).toBe(1);
    expect(darkPixels(await page.screenshot({ clip: outside }))).toBeGreaterThan(200);
  });
});
