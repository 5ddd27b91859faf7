// Shapes on the real page: drawn after every stroke with their own outline
// style, and a change of one shape touches only that shape's path.
import { describe, expect, test } from 'vitest';
import { useBoardSession } from './board-session';
import { wave } from './input';

const session = useBoardSession();

describe('committed shapes', () => {
  test('lie over the strokes, keep their width at every zoom, and a moved shape redraws only its own path', async () => {
    const { page, input, box } = await session.openBoard();
    await input.stroke(wave(box.x + 200, box.y + 150, 300, 20), { pointerType: 'pen' });
    await page.waitForFunction(() => window.quillexApp!.page.strokes.length === 1);
    const shown = await page.evaluate(() => {
      const app = window.quillexApp!;
      const shapes = [
        { id: 's1', type: 'rect', x: 10, y: 20, width: 100, height: 50, rotation: 0, color: '#ff0000', size: 3 },
        { id: 's2', type: 'circle', x: 200, y: 100, width: 100, height: 60, rotation: 0, color: '#0000ff', size: 0 },
        { id: 's3', type: 'no-such-shape', x: 0, y: 0, width: 10, height: 10, rotation: 0, color: '#000', size: 2 },
      ];
      app.model.edit((edit) => edit.replaceShapes(shapes));
      const layer = document.getElementById('committedShapeLayer')!;
      const strokes = document.getElementById('committedStrokeLayer')!;
      return {
        afterStrokes: !!(strokes.compareDocumentPosition(layer) & Node.DOCUMENT_POSITION_FOLLOWING),
        paths: Array.from(layer.children, (p) => [p.getAttribute('data-shape-id'), p.getAttribute('d'), p.getAttribute('stroke'), p.getAttribute('stroke-width')]),
        nonScaling: getComputedStyle(layer.children[0]).getPropertyValue('vector-effect'),
      };
    });
    expect(shown.afterStrokes).toBe(true);
    expect(shown.paths[0]).toEqual(['s1', 'M 10 20 L 110 20 L 110 70 L 10 70 Z', '#ff0000', '3']);
    expect(shown.paths[1][0]).toBe('s2');
    expect(shown.paths[1][1]).toMatch(/^M 280 130 C /);
    expect(shown.paths[1][3]).toBe('2');
    // An unknown type draws nothing.
    expect(shown.paths[2][1]).toBe('');
    expect(shown.nonScaling).toBe('non-scaling-stroke');

    const kept = await page.evaluate(() => {
      const app = window.quillexApp!;
      const layer = document.getElementById('committedShapeLayer')!;
      const before = Array.from(layer.children);
      const strokePath = document.getElementById('committedStrokeLayer')!.firstElementChild;
      const shapes = app.page.shapes.map((s) => (s.id === 's2' ? { ...s, x: 400 } : s));
      app.model.edit((edit) => edit.replaceShapes(shapes));
      const after = Array.from(layer.children);
      return {
        othersKept: after[0] === before[0] && after[2] === before[2],
        movedRedrawn: after[1] !== before[1] && after[1].getAttribute('d')!.startsWith('M 480 130'),
        strokeKept: document.getElementById('committedStrokeLayer')!.firstElementChild === strokePath,
      };
    });
    expect(kept).toEqual({ othersKept: true, movedRedrawn: true, strokeKept: true });

    // Undo brings the shape back where it was.
    await page.evaluate(() => window.quillexApp!.undo());
    expect(await page.evaluate(() => document.querySelector('[data-shape-id="s2"]')!.getAttribute('d'))).toMatch(/^M 280 130 C /);
  });
});

describe('the shape tool', () => {
  const TYPES = ['line', 'arrow', 'rect', 'square', 'ellipse', 'circle', 'triangle', 'rightTriangle', 'diamond', 'trapezoid', 'parallelogram'];

  test('draws each of the eleven shapes with a drag, stores it, selects it, and drops a box under 8 units', async () => {
    const { page, input, box } = await session.openBoard();
    await page.evaluate(() => window.quillexApp!.selectTool('shape'));
    for (const [i, type] of TYPES.entries()) {
      await page.evaluate((t) => (window.quillexApp!.activeShapeType = t), type);
      const x = box.x + 60 + (i % 4) * 220;
      const y = box.y + 60 + Math.floor(i / 4) * 170;
      const pointerType = i % 2 ? 'pen' : 'mouse';
      await input.stroke([{ x, y }, { x: x + 80, y: y + 60 }, { x: x + 160, y: y + 120 }], { pointerType });
    }
    const stored = await page.evaluate(() => window.quillexApp!.page.shapes.map((s) => ({ type: s.type, width: s.width, height: s.height, id: s.id })));
    expect(stored.map((s) => s.type)).toEqual(TYPES);
    const paths = await page.evaluate(() => Array.from(document.querySelectorAll('#committedShapeLayer path'), (p) => p.getAttribute('d') ?? ''));
    expect(paths).toHaveLength(11);
    expect(paths.every((d) => d.startsWith('M '))).toBe(true);
    // The last one drawn is selected; its drag made an undo step each.
    expect(await page.evaluate(() => window.quillexApp!.selection.selectedShapeId)).toBe(stored[10].id);
    expect(await page.evaluate(() => window.quillexApp!.history.undoStack.length)).toBe(11);

    // A drag 200 across and 5 down draws no line, and leaves no undo step.
    await page.evaluate(() => (window.quillexApp!.activeShapeType = 'line'));
    await input.stroke([{ x: box.x + 100, y: box.y + 700 }, { x: box.x + 300, y: box.y + 705 }], { pointerType: 'mouse' });
    expect(await page.evaluate(() => window.quillexApp!.page.shapes.length)).toBe(11);
    expect(await page.evaluate(() => window.quillexApp!.history.undoStack.length)).toBe(11);

    // A press on a drawn shape moves it instead of drawing a new one.
    await input.stroke([{ x: box.x + 140, y: box.y + 120 }, { x: box.x + 160, y: box.y + 140 }], { pointerType: 'mouse' });
    expect(await page.evaluate(() => window.quillexApp!.page.shapes.length)).toBe(11);
  });
});

describe('the shape popover and deleting', () => {
  test('the rail button opens "插入图形"; choosing 椭圆 selects the shape tool for it; Delete removes the selection as one step', async () => {
    const { page, input, box } = await session.openBoard();
    await page.click('#shapeTool');
    expect(await page.isVisible('#shapePopover')).toBe(true);
    expect(await page.getAttribute('#shapeTool', 'aria-expanded')).toBe('true');
    const labels = await page.$$eval('#shapePopover [data-shape-type]', (buttons) => buttons.map((b) => b.getAttribute('aria-label')));
    expect(labels).toEqual(['直线', '箭头', '矩形', '正方形', '椭圆', '圆', '三角形', '直角三角形', '菱形', '梯形', '平行四边形']);
    await page.click('#shapePopover [data-shape-type="ellipse"]');
    await page.waitForFunction(() => document.getElementById('toast')!.textContent === '已选择椭圆，拖拽生成');
    expect(await page.isVisible('#shapePopover')).toBe(false);
    expect(await page.evaluate(() => [window.quillexApp!.tool, window.quillexApp!.activeShapeType])).toEqual(['shape', 'ellipse']);

    await input.stroke([{ x: box.x + 200, y: box.y + 200 }, { x: box.x + 320, y: box.y + 280 }], { pointerType: 'mouse' });
    expect(await page.evaluate(() => window.quillexApp!.page.shapes.map((s) => s.type))).toEqual(['ellipse']);
    // Delete works with the select tool and the shape selected.
    await page.keyboard.press('v');
    await page.keyboard.press('Delete');
    await page.waitForFunction(() => document.getElementById('toast')!.textContent === '已移除所选内容');
    expect(await page.evaluate(() => window.quillexApp!.page.shapes.length)).toBe(0);
    await page.keyboard.press('Control+z');
    expect(await page.evaluate(() => window.quillexApp!.page.shapes.length)).toBe(1);
    // A press outside closes an open popover.
    await page.click('#shapeTool');
    await page.mouse.click(box.x + 600, box.y + 500);
    expect(await page.isVisible('#shapePopover')).toBe(false);
  });
});

describe('the shape button held', () => {
  test('a finger resting 520 ms on it opens the popover, and the click that follows does not close it', async () => {
    const { page, input } = await session.openBoard();
    const button = (await page.locator('#shapeTool').boundingBox())!;
    const at = { x: button.x + button.width / 2, y: button.y + button.height / 2 };
    await input.touchStart(at);
    await page.waitForTimeout(700);
    expect(await page.isVisible('#shapePopover')).toBe(true);
    await input.touchEnd();
    await page.waitForTimeout(100);
    expect(await page.isVisible('#shapePopover')).toBe(true);
    expect(await page.evaluate(() => window.quillexApp!.tool)).toBe('shape');
  });
});
