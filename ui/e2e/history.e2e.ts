// Undo, redo and the eraser with real input: every gesture is one undo step,
// an eraser sweep removes exactly the strokes it touched (also those between
// two far-apart samples of a fast swipe), and a press that erases nothing
// leaves the history as it was.
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { readApp as app, readStrokes as strokes, useBoardSession, type Board } from './board-session';
import { wave } from './input';

const { openBoard } = useBoardSession();
const undoDepth = (page: Page) => app<number>(page, 'app.history.undoStack.length');
const redoDepth = (page: Page) => app<number>(page, 'app.history.redoStack.length');

/** Three separate horizontal strokes, one above the other. */
async function threeStrokes({ input, box }: Board): Promise<void> {
  for (const row of [0, 1, 2]) await input.stroke(wave(box.x + 300, box.y + 200 + row * 150, 300, 20), { pointerType: 'mouse' });
}

/** A vertical pen stroke at screen x, from 250 to 550 px below the layer's top. */
async function verticalStroke({ input, box }: Board, x: number): Promise<void> {
  await input.stroke(Array.from({ length: 16 }, (_, i) => ({ x, y: box.y + 250 + i * 20 })));
}

/** Waits until the page has drawn two more frames, so a frame's eraser batch has been tested. */
const nextFrames = (page: Page) =>
  page.evaluate(() => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))));

describe('undo and redo', () => {
  test('the keys undo and redo one stroke at a time, then say there is nothing left', async () => {
    const board = await openBoard();
    const { page } = board;
    await threeStrokes(board);
    const ids = (await strokes(page)).map((s) => s.id);
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+z');
    expect((await strokes(page)).map((s) => s.id)).toEqual(ids.slice(0, 1));
    expect(await page.locator('#committedStrokeLayer path').count()).toBe(1);
    await page.keyboard.press('Control+Shift+Z');
    await page.keyboard.press('Control+y');
    expect((await strokes(page)).map((s) => s.id)).toEqual(ids);
    await page.keyboard.press('Control+y');
    expect(await page.locator('#toast').textContent()).toBe('没有可恢复的内容');
    for (let i = 0; i < 3; i++) await page.keyboard.press('Control+z');
    expect(await strokes(page)).toEqual([]);
    await page.keyboard.press('Control+z');
    expect(await page.locator('#toast').textContent()).toBe('没有可撤销的内容');
    expect(await page.locator('#emptyHint').isVisible()).toBe(true);
  });

  test('undo works from inside the name field, and restores the paper of its step', async () => {
    const board = await openBoard();
    const { page, input, box } = board;
    await input.stroke(wave(box.x + 300, box.y + 300, 200), { pointerType: 'mouse' });
    await page.evaluate(() => window.quillexApp!.setPaper('grid'));
    await input.stroke(wave(box.x + 300, box.y + 450, 200), { pointerType: 'mouse' });
    await page.click('#boardName');
    await page.keyboard.press('Control+z');
    expect(await app(page, '[app.page.strokes.length, app.page.paper]')).toEqual([1, 'grid']);
    await page.keyboard.press('Control+z');
    expect(await app(page, '[app.page.strokes.length, app.page.paper]')).toEqual([0, 'dots']);
    expect(await page.locator('#paper').getAttribute('class')).toContain('paper-dots');
  });
});

describe('the committed layer follows undo and redo', () => {
  test('an erase and its undo and redo touch only the erased stroke\'s path; the others stay the same elements', async () => {
    const board = await openBoard();
    const { page, input, box } = board;
    await threeStrokes(board);
    // Mark every path element, so a rebuilt layer shows up as unmarked elements.
    await page.evaluate(() => document.querySelectorAll('#committedStrokeLayer path').forEach((path, i) => {
      (path as SVGPathElement).dataset.mark = String(i);
    }));
    const marks = () => page.evaluate(() => [...document.querySelectorAll<SVGPathElement>('#committedStrokeLayer path')].map((p) => p.dataset.mark ?? 'new'));
    await page.keyboard.press('e');
    await page.evaluate(() => window.quillexApp!.setToolSize(4, { announce: false }));
    await input.stroke(Array.from({ length: 12 }, (_, i) => ({ x: box.x + 450, y: box.y + 300 + i * 8 })), { pointerType: 'mouse' });
    expect(await marks()).toEqual(['0', '2']);
    await page.keyboard.press('Control+z');
    expect(await marks()).toEqual(['0', '1', '2']);
    await page.keyboard.press('Control+y');
    expect(await marks()).toEqual(['0', '2']);
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+z');
    expect(await marks()).toEqual(['0', '1']);
    await page.keyboard.press('Control+y');
    expect(await marks()).toEqual(['0', '1', '2']);
  });
});

describe('eraser', () => {
  test('a sweep removes exactly the touched strokes and is one undo step', async () => {
    const board = await openBoard();
    const { page, input, box } = board;
    await threeStrokes(board);
    const [top, middle, bottom] = await strokes(page);
    await page.keyboard.press('e');
    await page.evaluate(() => window.quillexApp!.setToolSize(4, { announce: false }));
    const depth = await undoDepth(page);
    // Straight down through the middle stroke only, between the other two.
    await input.stroke(Array.from({ length: 12 }, (_, i) => ({ x: box.x + 450, y: box.y + 300 + i * 8 })), { pointerType: 'mouse' });
    expect((await strokes(page)).map((s) => s.id)).toEqual([top.id, bottom.id]);
    expect(await page.locator('#committedStrokeLayer path').count()).toBe(2);
    expect(await page.locator(`#committedStrokeLayer path[data-stroke-id="${middle.id}"]`).count()).toBe(0);
    expect(await undoDepth(page)).toBe(depth + 1);
    await page.keyboard.press('Control+z');
    expect((await strokes(page)).map((s) => s.id)).toEqual([top.id, middle.id, bottom.id]);
  });

  test('a mouse swipe of two samples, from left of a stroke to right of it, erases it; one undo brings it back', async () => {
    const board = await openBoard();
    const { page, input, box } = board;
    const x = box.x + 600;
    await verticalStroke(board, x);
    const [stroke] = await strokes(page);
    await page.keyboard.press('e');
    const left = { x: x - 150, y: box.y + 400 };
    const right = { x: x + 150, y: box.y + 400 };
    // Neither end reaches the stroke, and one gesture does not continue the last.
    await input.stroke([left], { pointerType: 'mouse' });
    await input.stroke([right], { pointerType: 'mouse' });
    expect((await strokes(page)).map((s) => s.id)).toEqual([stroke.id]);
    const depth = await undoDepth(page);
    await input.stroke([left, right], { pointerType: 'mouse' });
    expect(await strokes(page)).toEqual([]);
    expect(await page.locator('#committedStrokeLayer path').count()).toBe(0);
    expect(await undoDepth(page)).toBe(depth + 1);
    await page.keyboard.press('Control+z');
    expect((await strokes(page)).map((s) => s.id)).toEqual([stroke.id]);
    expect(await page.locator('#committedStrokeLayer path').count()).toBe(1);
  });

  test('a pen swipe of one sample per frame erases the stroke between two frames\' samples', async () => {
    const board = await openBoard();
    const { page, input, box } = board;
    const x = box.x + 600;
    await verticalStroke(board, x);
    await page.keyboard.press('e');
    const depth = await undoDepth(page);
    await input.press({ x: x - 150, y: box.y + 400 });
    await nextFrames(page);
    await input.move({ x: x + 150, y: box.y + 420 });
    // Gone with the frame that tested the second sample, before the release.
    await page.waitForFunction(() => window.quillexApp!.page.strokes.length === 0, undefined, { timeout: 5000 });
    await input.release({ x: x + 150, y: box.y + 420 });
    expect(await undoDepth(page)).toBe(depth + 1);
    await page.keyboard.press('Control+z');
    expect(await strokes(page)).toHaveLength(1);
  });

  test('a press that erases nothing leaves the undo stack as it was and empties redo', async () => {
    const board = await openBoard();
    const { page, input, box } = board;
    await threeStrokes(board);
    await page.keyboard.press('Control+z');
    const depth = await undoDepth(page);
    expect(await redoDepth(page)).toBe(1);
    await page.keyboard.press('e');
    await input.stroke([{ x: box.x + 1000, y: box.y + 600 }], { pointerType: 'mouse' });
    expect(await undoDepth(page)).toBe(depth);
    expect(await redoDepth(page)).toBe(0);
    expect(await strokes(page)).toHaveLength(2);
  });

  test('a long press opens the menu; clearing the page is undoable; an empty page says so', async () => {
    const board = await openBoard();
    const { page, input } = board;
    await threeStrokes(board);
    const eraser = (await page.locator('#eraserTool').boundingBox())!;
    const centre = { x: eraser.x + eraser.width / 2, y: eraser.y + eraser.height / 2 };
    await input.press(centre);
    await page.waitForTimeout(650);
    await input.release(centre);
    expect(await page.locator('#eraserMenu').isVisible()).toBe(true);
    expect(await app(page, 'app.tool')).toBe('eraser');
    await page.click('#clearPageBtn');
    expect(await strokes(page)).toEqual([]);
    expect(await page.locator('#toast').textContent()).toBe('已清空本页，可使用撤销恢复');
    expect(await page.locator('#eraserMenu').isHidden()).toBe(true);
    await page.keyboard.press('Control+z');
    expect(await strokes(page)).toHaveLength(3);
    await page.evaluate(() => {
      window.quillexApp!.page.strokes = [];
    });
    const depth = await undoDepth(page);
    await page.evaluate(() => document.getElementById('clearPageBtn')!.click());
    expect(await page.locator('#toast').textContent()).toBe('当前页面已经是空白的');
    expect(await undoDepth(page)).toBe(depth);
  });

  test('a short press on the eraser button is an ordinary click', async () => {
    const { page, input } = await openBoard();
    const eraser = (await page.locator('#eraserTool').boundingBox())!;
    const centre = { x: eraser.x + eraser.width / 2, y: eraser.y + eraser.height / 2 };
    await input.press(centre, 'mouse');
    await input.release(centre, 'mouse');
    expect(await app(page, 'app.tool')).toBe('eraser');
    expect(await page.locator('#eraserMenu').isHidden()).toBe(true);
  });
});
