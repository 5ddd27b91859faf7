// Long presses on the tool rail with real input: a pen or a finger resting
// 520 ms on the pen, shape, colour, size or canvas button opens its menu and
// the click that follows changes nothing; wandering away, or a mouse, leaves
// an ordinary click. The rail keeps the platform's context menu away.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { readApp, useBoardSession, type Board } from './board-session';

const session = useBoardSession();

declare global {
  interface Window {
    /** `defaultPrevented` of every context menu event, as it reached the window. */
    __contextMenus: boolean[];
  }
}

/** The middle of a button, in whole screen pixels. */
async function centreOf(page: Page, id: string): Promise<{ x: number; y: number }> {
  const box = (await page.locator(`#${id}`).boundingBox())!;
  return { x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2) };
}

async function openBoard(tool: 'pen' | 'eraser' = 'pen'): Promise<Board> {
  const board = await session.openBoard();
  await board.page.evaluate(() => {
    window.__contextMenus = [];
    window.addEventListener('contextmenu', (event) => window.__contextMenus.push(event.defaultPrevented));
  });
  if (tool === 'eraser') await board.page.keyboard.press('e');
  return board;
}

const shown = (page: Page, id: string) => page.isVisible(`#${id}`);
const tool = (page: Page) => readApp<string>(page, 'app.tool');

/** Pen down on a button, an optional drift after 200 ms, release after 650 ms. */
async function penHold(board: Board, id: string, drift = { x: 0, y: 0 }, pointerType: 'pen' | 'mouse' = 'pen') {
  const at = await centreOf(board.page, id);
  const to = { x: at.x + drift.x, y: at.y + drift.y };
  await board.input.press(at, pointerType);
  await board.page.waitForTimeout(200);
  if (drift.x || drift.y) await board.input.move(to, pointerType);
  await board.page.waitForTimeout(450);
  return {
    release: async () => {
      await board.input.release(to, pointerType);
      await board.page.waitForTimeout(100);
    },
  };
}

describe('a pen held on the pen button', () => {
  it.each(['pen', 'eraser'] as const)('with the %s as the tool opens the brush popover; the click after it changes nothing', async (from) => {
    const board = await openBoard(from);
    const { page } = board;
    const held = await penHold(board, 'penTool');
    expect(await shown(page, 'penBrushPopover')).toBe(true);
    expect(await tool(page)).toBe('pen');
    await held.release();
    expect(await shown(page, 'penBrushPopover')).toBe(true);
    expect(await page.getAttribute('#penTool', 'aria-expanded')).toBe('true');
    expect(await tool(page)).toBe('pen');
    // The next click is an ordinary one again: with the pen chosen it closes the popover.
    await page.click('#penTool');
    expect(await shown(page, 'penBrushPopover')).toBe(false);
  });

  it.each([
    ['12 px', { x: 0, y: 12 }, true],
    ['13 px', { x: 5, y: 12 }, false],
  ] as const)('drifting %s before 520 ms: opens the popover %s', async (_name, drift, opens) => {
    const board = await openBoard('eraser');
    const { page } = board;
    const held = await penHold(board, 'penTool', drift);
    expect(await shown(page, 'penBrushPopover')).toBe(opens);
    expect(await tool(page)).toBe(opens ? 'pen' : 'eraser');
    await held.release();
    // Either way the pen is the tool now: by the long press, or by the ordinary click.
    expect(await tool(page)).toBe('pen');
    expect(await shown(page, 'penBrushPopover')).toBe(opens);
  });

  it('with a mouse opens nothing: the release is an ordinary click', async () => {
    const board = await openBoard('eraser');
    const { page } = board;
    const held = await penHold(board, 'penTool', { x: 0, y: 0 }, 'mouse');
    expect(await shown(page, 'penBrushPopover')).toBe(false);
    expect(await tool(page)).toBe('eraser');
    await held.release();
    expect(await tool(page)).toBe('pen');
    expect(await shown(page, 'penBrushPopover')).toBe(false);
  });
});

describe('a finger held on a rail button', () => {
  it.each([
    ['penTool', 'penBrushPopover', 'pen'],
    ['shapeTool', 'shapePopover', 'shape'],
    ['inkColorBtn', 'inkColorPopover', 'pen'],
    ['brushSizeBtn', 'brushSizePopover', 'pen'],
    ['canvasBtn', 'paperPopover', 'pen'],
  ] as const)('%s opens %s, which stays open after the release', async (button, popover, expectedTool) => {
    const board = await openBoard();
    const { page, input } = board;
    const at = await centreOf(page, button);
    await input.touchStart(at);
    await page.waitForTimeout(650);
    expect(await shown(page, popover)).toBe(true);
    await input.touchEnd();
    await page.waitForTimeout(150);
    expect(await shown(page, popover)).toBe(true);
    expect(await page.getAttribute(`#${button}`, 'aria-expanded')).toBe('true');
    expect(await tool(page)).toBe(expectedTool);
    // Only this one popover is open.
    expect(await page.$$eval('.popover:not([hidden])', (open) => open.map((p) => p.id))).toEqual([popover]);
    // The long press selected no text on the rail.
    expect(await page.evaluate(() => String(window.getSelection()))).toBe('');
    // The next tap is an ordinary click again: it closes the popover.
    await input.touch([at]);
    await page.waitForTimeout(150);
    expect(await shown(page, popover)).toBe(false);
  });

  it('a short tap on the colour button is an ordinary click', async () => {
    const board = await openBoard();
    const { page, input } = board;
    await input.touch([await centreOf(page, 'inkColorBtn')]);
    await page.waitForTimeout(150);
    expect(await shown(page, 'inkColorPopover')).toBe(true);
  });
});

describe('the rail', () => {
  it.each(['penTool', 'eraserTool', 'canvasBtn'])('suppresses the context menu of a right click on %s', async (button) => {
    const board = await openBoard();
    const at = await centreOf(board.page, button);
    await board.input.stroke([at], { pointerType: 'mouse', button: 'right' });
    expect(await board.page.evaluate(() => window.__contextMenus)).toEqual([true]);
  });

  it('openToolbarMenu opens the menu of a held button and answers whether one is open', async () => {
    const { page } = await openBoard();
    const open = (id: string) => page.evaluate((button) => window.quillexApp!.openToolbarMenu(button), id);
    const openPopovers = () => page.$$eval('.popover:not([hidden])', (list) => list.map((p) => p.id));
    expect(await open('eraserTool')).toBe(false);
    expect(await open('selectTool')).toBe(false);
    expect(await openPopovers()).toEqual([]);
    expect(await open('inkColorBtn')).toBe(true);
    expect(await openPopovers()).toEqual(['inkColorPopover']);
    // The canvas button closes the brush popovers for its own; asked again, it stays open.
    expect(await open('canvasBtn')).toBe(true);
    expect(await open('canvasBtn')).toBe(true);
    expect(await openPopovers()).toEqual(['paperPopover']);
  });

  it('leaves the eraser its own long press: it selects the eraser and opens the eraser menu', async () => {
    const board = await openBoard();
    const { page } = board;
    const held = await penHold(board, 'eraserTool');
    expect(await shown(page, 'eraserMenu')).toBe(true);
    expect(await tool(page)).toBe('eraser');
    await held.release();
    expect(await shown(page, 'eraserMenu')).toBe(true);
    expect(await tool(page)).toBe('eraser');
  });
});
