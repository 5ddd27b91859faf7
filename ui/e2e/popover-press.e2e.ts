// A press on the board while a popover is open closes the popover and writes
// nothing, with pen, touch and mouse alike; the next press writes as usual.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { FAKE_MEDIA_ARGS } from './browser';
import { readStrokes, useBoardSession, type Board } from './board-session';
import { wave } from './input';

const session = useBoardSession({ browserArgs: FAKE_MEDIA_ARGS });

const POPOVERS = [
  ['brush', 'penTool', 'penBrushPopover'],
  ['colour', 'inkColorBtn', 'inkColorPopover'],
  ['size', 'brushSizeBtn', 'brushSizePopover'],
  ['paper', 'canvasBtn', 'paperPopover'],
  ['shapes', 'shapeTool', 'shapePopover'],
  ['devices', 'mediaDeviceBtn', 'mediaDevicePopover'],
] as const;

async function open(page: Page, button: string, popover: string): Promise<void> {
  if (button === 'mediaDeviceBtn' && (await page.isHidden('#recordDock'))) await page.click('#recordDockBtn');
  await page.click(`#${button}`);
  await page.waitForSelector(`#${popover}:not([hidden])`);
}

type Input = 'pen' | 'mouse' | 'touch';

async function write(board: Board, input: Input, y: number): Promise<void> {
  // Clear of every popover, which open beside the rail or above the dock.
  const points = wave(board.box.x + 600, board.box.y + y, 240);
  if (input === 'touch') await board.input.touch(points);
  else await board.input.stroke(points, { pointerType: input });
}

describe('a press that closes a popover', () => {
  it.each(POPOVERS)('closes the %s popover with the pen and writes nothing', async (_name, button, popover) => {
    const board = await session.openBoard();
    await open(board.page, button, popover);
    // The shapes popover picks the shape tool: the pen comes back for this test.
    await write(board, 'pen', 300);
    expect(await board.page.isHidden(`#${popover}`)).toBe(true);
    expect(await readStrokes(board.page)).toHaveLength(0);
    expect(await board.page.evaluate(() => window.quillexApp!.page.shapes.length)).toBe(0);
  });

  it.each(['pen', 'mouse', 'touch'] as const)('with %s leaves the next press to write', async (input) => {
    const board = await session.openBoard();
    await open(board.page, 'inkColorBtn', 'inkColorPopover');
    await write(board, input, 300);
    expect(await board.page.isHidden('#inkColorPopover')).toBe(true);
    expect(await readStrokes(board.page)).toHaveLength(0);
    await write(board, input, 420);
    expect(await readStrokes(board.page)).toHaveLength(1);
  });
});
