// The select tool with real pointers: a press on a shape or an imported item
// selects it and a drag moves it, one undo step each; a press on empty paper
// only clears the selection; a shape over an item wins; dragging past the
// page's end makes the page longer.
import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { useBoardSession, type Board } from './board-session';

const session = useBoardSession();

/** Screen position of a page point (page units → CSS pixels of the live canvas). */
async function screenOf(page: Page, x: number, y: number): Promise<{ x: number; y: number }> {
  return page.evaluate(([px, py]) => {
    const app = window.quillexApp!;
    const rect = app.els.liveCanvas.getBoundingClientRect();
    const view = app.liveCanvasViewport;
    return { x: rect.left + ((px - view.x) * rect.width) / view.width, y: rect.top + ((py - view.y) * rect.height) / view.height };
  }, [x, y]);
}

async function boardWithContent(): Promise<Board> {
  const board = await session.openBoard();
  await board.page.evaluate(() => {
    const app = window.quillexApp!;
    app.model.edit((edit) => {
      edit.replaceImports([
        { assetId: 'scan', name: 'scan.png', type: 'image', sourcePixelWidth: 400, sourcePixelHeight: 300, x: 400, y: 100, width: 400, height: 300 },
      ]);
      edit.replaceShapes([
        { id: 'box', type: 'rect', x: 100, y: 100, width: 200, height: 100, rotation: 0, color: '#111111', size: 2 },
        { id: 'over', type: 'ellipse', x: 500, y: 150, width: 100, height: 100, rotation: 0, color: '#111111', size: 2 },
      ]);
    }, { undoable: false });
    app.selectTool('select');
  });
  return board;
}

const undoDepth = (page: Page) => page.evaluate(() => window.quillexApp!.history.undoStack.length);
const shapeAt = (page: Page, id: string) => page.evaluate((shapeId) => {
  const shape = window.quillexApp!.page.shapes.find((s) => s.id === shapeId)!;
  return { x: shape.x, y: shape.y };
}, id);

describe('selecting and moving', () => {
  test.each(['mouse', 'pen', 'touch'] as const)('a %s drag on a shape moves it by the drag, as one undo step', async (pointer) => {
    const { page, input } = await boardWithContent();
    const from = await screenOf(page, 150, 150);
    const to = await screenOf(page, 250, 190);
    const steps = Array.from({ length: 9 }, (_, i) => ({ x: from.x + ((to.x - from.x) * i) / 8, y: from.y + ((to.y - from.y) * i) / 8 }));
    if (pointer === 'touch') await input.touch(steps);
    else await input.stroke(steps, { pointerType: pointer });
    const moved = await shapeAt(page, 'box');
    expect(moved.x).toBeCloseTo(200, 0);
    expect(moved.y).toBeCloseTo(140, 0);
    expect(await page.evaluate(() => window.quillexApp!.selection.selectedShapeId)).toBe('box');
    expect(await undoDepth(page)).toBe(1);
    await page.evaluate(() => window.quillexApp!.undo());
    expect(await shapeAt(page, 'box')).toEqual({ x: 100, y: 100 });
  });

  test('a press on an item is one undo step; on empty paper it clears the selection and adds none', async () => {
    const { page, input } = await boardWithContent();
    const onScan = await screenOf(page, 700, 350);
    await input.stroke([onScan, onScan], { pointerType: 'mouse' });
    expect(await page.evaluate(() => window.quillexApp!.selection.selectedImportId)).toBe('scan');
    expect(await undoDepth(page)).toBe(1);

    const empty = await screenOf(page, 150, 600);
    await input.stroke([empty, { x: empty.x + 40, y: empty.y + 40 }], { pointerType: 'mouse' });
    expect(await page.evaluate(() => [window.quillexApp!.selection.selectedImportId, window.quillexApp!.selection.selectedShapeId])).toEqual([null, null]);
    expect(await undoDepth(page)).toBe(1);
  });

  test('a shape lying over an imported item wins the press', async () => {
    const { page, input } = await boardWithContent();
    const onBoth = await screenOf(page, 550, 200);
    await input.stroke([onBoth, onBoth], { pointerType: 'mouse' });
    expect(await page.evaluate(() => window.quillexApp!.selection.selectedShapeId)).toBe('over');
  });

  test('dragging a shape down past the page end grows the page to keep 180 below it', async () => {
    const { page, input } = await boardWithContent();
    await page.evaluate(() => window.quillexApp!.model.edit((edit) => edit.setHeight(600), { undoable: false }));
    const from = await screenOf(page, 150, 150);
    const to = await screenOf(page, 150, 550);
    await input.stroke([from, { x: from.x, y: (from.y + to.y) / 2 }, to], { pointerType: 'mouse' });
    const { bottom, height } = await page.evaluate(() => {
      const app = window.quillexApp!;
      const shape = app.page.shapes.find((s) => s.id === 'box')!;
      return { bottom: shape.y + shape.height, height: app.page.height };
    });
    expect(bottom).toBeCloseTo(600, 0);
    expect(height).toBeCloseTo(bottom + 180, 6);
  });
});

describe('the selection overlay', () => {
  /** Pixels of the overlay's blue on the live layer. */
  const bluePixels = (page: Page) => page.evaluate(() => {
    const canvas = window.quillexApp!.els.liveCanvas;
    const data = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
    let count = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] === 0x35 && data[i + 1] === 0x5d && data[i + 2] === 0xff && data[i + 3] === 255) count++;
    return count;
  });

  test('shows the selected shape with its frame, handles and hint, and goes when the selection does', async () => {
    const { page, input } = await boardWithContent();
    expect(await bluePixels(page)).toBe(0);
    const onBox = await screenOf(page, 150, 150);
    await input.stroke([onBox, onBox], { pointerType: 'mouse' });
    const shown = await bluePixels(page);
    // The hint box alone is 23 px high and well over 100 wide.
    expect(shown).toBeGreaterThan(2000);
    const empty = await screenOf(page, 150, 600);
    await input.stroke([empty, empty], { pointerType: 'mouse' });
    expect(await bluePixels(page)).toBe(0);
    // Back to the pen: the selection stays but is not shown.
    await input.stroke([onBox, onBox], { pointerType: 'mouse' });
    await page.evaluate(() => window.quillexApp!.selectTool('pen'));
    expect(await bluePixels(page)).toBe(0);
    expect(await page.evaluate(() => window.quillexApp!.selection.selectedShapeId)).toBe('box');
  });
});

describe('hover cursors', () => {
  test('show what a press would grab: a handle, the rotate handle, a shape body or the paper', async () => {
    const { page, input } = await boardWithContent();
    const onBox = await screenOf(page, 150, 150);
    await input.stroke([onBox, onBox], { pointerType: 'mouse' });
    const cursorAt = async (x: number, y: number) => {
      const at = await screenOf(page, x, y);
      await page.mouse.move(at.x, at.y);
      return page.evaluate(() => window.quillexApp!.els.liveCanvas.style.cursor);
    };
    // The rect's corners are vertex handles; its rotate handle sits 32 px above the top edge's middle.
    expect(await cursorAt(300, 200)).toBe('move');
    const scale = await page.evaluate(() => window.quillexApp!.displayScale * window.quillexApp!.zoom);
    expect(await cursorAt(200, 100 - 32 / scale)).toBe('grab');
    expect(await cursorAt(200, 150)).toBe('move');
    expect(await cursorAt(200, 650)).toBe('crosshair');
    // An ellipse scales by its box corners.
    const onEllipse = await screenOf(page, 550, 200);
    await input.stroke([onEllipse, onEllipse], { pointerType: 'mouse' });
    expect(await cursorAt(500, 150)).toBe('nwse-resize');
    expect(await cursorAt(600, 150)).toBe('nesw-resize');
  });
});

describe('the pages of an imported document', () => {
  test('scaling one page by its corner scales and re-stacks all three; dragging the first up stops the column at 0', async () => {
    const board = await session.openBoard();
    const { page, input } = board;
    await page.evaluate(() => {
      const app = window.quillexApp!;
      const pages = [0, 1, 2].map((i) => ({
        assetId: `p${i}`, name: `lesson.pdf · ${i + 1}`, type: 'pdf', groupId: 'g1', groupIndex: i,
        sourcePixelWidth: 1000, sourcePixelHeight: 500, x: 200, y: 100 + i * 232, width: 400, height: 200,
      }));
      app.model.edit((edit) => edit.replaceImports(pages), { undoable: false });
      app.selectTool('select');
    });
    const middle = await screenOf(page, 400, 432);
    await input.stroke([middle, middle], { pointerType: 'mouse' });
    // The selected page's bottom-right corner (600, 532) scales it: 100 to the right → 500 wide.
    const corner = await screenOf(page, 600, 532);
    const wider = await screenOf(page, 700, 532);
    await input.stroke([corner, { x: (corner.x + wider.x) / 2, y: corner.y }, wider], { pointerType: 'mouse' });
    const scaled = await page.evaluate(() => window.quillexApp!.page.imports.map((i) => [i.x, i.y, i.width, i.height].map((v) => Math.round(v))));
    expect(scaled).toEqual([
      [200, 332 - 32 - 250, 500, 250],
      [200, 332, 500, 250],
      [200, 332 + 250 + 32, 500, 250],
    ]);
    expect(await page.evaluate(() => window.quillexApp!.history.undoStack.length)).toBe(2);

    const first = await screenOf(page, 450, 100);
    const above = await screenOf(page, 450, 20);
    await input.stroke([first, above], { pointerType: 'mouse' });
    const tops = await page.evaluate(() => window.quillexApp!.page.imports.map((i) => Math.round(i.y)));
    expect(tops).toEqual([0, 282, 564]);
  });
});
