// The whole window at a common laptop size and at the smallest the desktop
// window allows, with each popover, menu and dialog open in turn: nothing
// may be cut off by the window or the rail, top-bar labels stay on one line,
// and an open popover covers neither its own button nor the controls below
// the board. With QUILLEX_SHOTS=<folder> each state is also saved as a
// screenshot for a look by eye.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { FAKE_MEDIA_ARGS } from './browser';
import { useBoardSession } from './board-session';

const session = useBoardSession({ browserArgs: FAKE_MEDIA_ARGS });

const SIZES = [
  [1440, 900],
  [820, 620],
] as const;

/** Each state: what to press to get there, and what then shows (beside which button). */
const STATES: { name: string; press: string[]; shows?: string; beside?: string; longPress?: string }[] = [
  { name: 'plain', press: [] },
  { name: 'focus mode', press: ['#focusBtn'], shows: '#exitFocusBtn' },
  { name: 'brushes', press: ['#penTool'], shows: '#penBrushPopover', beside: '#penTool' },
  { name: 'eraser menu', press: [], longPress: '#eraserTool', shows: '#eraserMenu', beside: '#eraserTool' },
  { name: 'shapes', press: ['#shapeTool'], shows: '#shapePopover', beside: '#shapeTool' },
  { name: 'colours', press: ['#inkColorBtn'], shows: '#inkColorPopover', beside: '#inkColorBtn' },
  { name: 'sizes', press: ['#brushSizeBtn'], shows: '#brushSizePopover', beside: '#brushSizeBtn' },
  { name: 'paper', press: ['#canvasBtn'], shows: '#paperPopover', beside: '#canvasBtn' },
  { name: 'record dock', press: ['#recordDockBtn'], shows: '#recordDock' },
  { name: 'devices', press: ['#recordDockBtn', '#mediaDeviceBtn'], shows: '#mediaDevicePopover', beside: '#mediaDeviceBtn' },
  { name: 'settings', press: ['#settingsBtn'], shows: '#settingsDialog' },
  { name: 'documents', press: ['#documentsBtn'], shows: '#documentsDialog' },
];

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** Boxes of what the checks look at, read in the page. */
function measure(page: Page, shows: string | undefined, beside: string | undefined) {
  return page.evaluate(
    ([showsSelector, besideSelector]) => {
      const box = (element: Element | null): Box | null => {
        if (!element || !(element as HTMLElement).offsetParent && getComputedStyle(element).position !== 'fixed') return null;
        const r = element.getBoundingClientRect();
        return r.width && r.height ? { left: r.left, top: r.top, right: r.right, bottom: r.bottom } : null;
      };
      const rail = document.querySelector('.tool-rail')!;
      const topButtons = [...document.querySelectorAll('.top-bar .top-button, .top-bar .brand, .top-bar .board-name')];
      return {
        window: { width: innerWidth, height: innerHeight },
        rail: box(rail)!,
        railButtons: [...rail.querySelectorAll('.rail-button')].map((b) => ({ id: b.id, box: box(b) })).filter((b) => b.box),
        // Focus mode hides the top bar.
        topBar: topButtons.filter((b) => box(b)).map((b) => ({
          name: b.className,
          box: box(b)!,
          // A label that wraps is drawn as more than one box.
          wrapped: [...b.querySelectorAll('span')].some((label) => label.getClientRects().length > 1),
        })),
        zoom: box(document.querySelector('.zoom-control')),
        shown: showsSelector ? box(document.querySelector(showsSelector)) : null,
        beside: besideSelector ? box(document.querySelector(besideSelector)) : null,
      };
    },
    [shows, beside] as const,
  );
}

const overlap = (a: Box, b: Box) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 1 && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 1;
const inside = (a: Box, outer: Box) => a.left >= outer.left - 0.5 && a.top >= outer.top - 0.5 && a.right <= outer.right + 0.5 && a.bottom <= outer.bottom + 0.5;

describe.each(SIZES)('the window at %i × %i', (width, height) => {
  it.each(STATES)('$name: nothing cut off or covered', async (state) => {
    const board = await session.openBoard(undefined, { permissions: ['camera', 'microphone'] });
    const { page } = board;
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(300);
    for (const selector of state.press) {
      await page.click(selector);
      if (selector === '#mediaDeviceBtn') await page.waitForSelector('#mediaDevicePopover:not([hidden])');
    }
    if (state.longPress) {
      const button = (await page.locator(state.longPress).boundingBox())!;
      await board.input.press({ x: button.x + button.width / 2, y: button.y + button.height / 2 });
      await page.waitForSelector(`${state.shows}:not([hidden])`);
      await board.input.release({ x: button.x + button.width / 2, y: button.y + button.height / 2 });
    }
    // Let placement and the dialogs' opening settle.
    await page.waitForTimeout(250);
    if (process.env.QUILLEX_SHOTS) await page.screenshot({ path: `${process.env.QUILLEX_SHOTS}/${width}x${height}-${state.name.replace(/ /g, '-')}.png` });

    const m = await measure(page, state.shows, state.beside);
    const windowBox = { left: 0, top: 0, right: m.window.width, bottom: m.window.height };
    // Every rail button is whole, inside the rail as shown.
    for (const { id, box } of m.railButtons) expect(inside(box!, m.rail), `rail button ${id}`).toBe(true);
    // The top bar's parts sit on one line each and side by side, inside the window.
    for (const part of m.topBar) {
      expect(inside(part.box, windowBox), part.name).toBe(true);
      expect(part.wrapped, `${part.name} on one line`).toBe(false);
    }
    for (let i = 1; i < m.topBar.length; i++) expect(overlap(m.topBar[i - 1].box, m.topBar[i].box), m.topBar[i].name).toBe(false);
    if (state.shows) {
      expect(m.shown, `${state.shows} shows`).not.toBeNull();
      expect(inside(m.shown!, windowBox), `${state.shows} inside the window`).toBe(true);
      if (m.beside) expect(overlap(m.shown!, m.beside), `${state.shows} leaves its button free`).toBe(false);
      const popover = state.shows !== '#recordDock' && !state.shows.endsWith('Dialog');
      if (popover && m.zoom) expect(overlap(m.shown!, m.zoom), `${state.shows} leaves the zoom control free`).toBe(false);
    }
  });
});
