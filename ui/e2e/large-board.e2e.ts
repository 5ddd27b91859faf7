// A board of many strokes opened in the real page: the strokes in view are
// outlined at once, the rest soon after, and the layer ends exactly as one
// whose strokes were all outlined at once.
import { describe, expect, test } from 'vitest';
import { useBoardSession } from './board-session';
import { wave } from './input';

const session = useBoardSession();

describe('opening a large board', () => {
  test('shows the strokes in view at once and outlines the rest later, ending as if all were outlined at once', async () => {
    const { page, input, box } = await session.openBoard();
    await input.stroke(wave(box.x + 200, box.y + 120, 300, 30), { pointerType: 'pen' });
    await page.waitForFunction(() => window.quillexApp!.page.strokes.length === 1);

    // 400 copies of that stroke down ten screens, each a record never drawn before.
    const opened = await page.evaluate(() => {
      const app = window.quillexApp!;
      const [model] = app.page.strokes;
      const board = structuredClone(app.state);
      const page = board.pages[board.activePage];
      page.height = 12000;
      page.strokes = Array.from({ length: 400 }, (_, i) => {
        const copy = structuredClone(model);
        copy.id = `copy-${i}`;
        const dy = Math.floor(i / 4) * 110;
        const dx = (i % 4) * 260;
        copy.points = copy.points.map((p) => ({ ...p, x: p.x + dx, y: p.y + dy }));
        copy.rawPoints = copy.rawPoints?.map((p) => ({ ...p, x: p.x + dx, y: p.y + dy }));
        return copy;
      });
      app.applyBoardState(board);
      // Still inside the same task: what the first frame will show.
      const view = app.getVisibleCanvasRect();
      const paths = Array.from(document.querySelectorAll('#committedStrokeLayer path'));
      const inView = app.page.strokes.filter((s) => s.points.some((p) => p.y > view.y + 40 && p.y < view.y + view.height - 40));
      return {
        paths: paths.length,
        order: paths.every((path, i) => (path as SVGPathElement).dataset.strokeId === `copy-${i}`),
        waiting: app.vectorLayer.waitingCount,
        inViewOutlined: inView.every((s) => !!document.querySelector(`path[data-stroke-id="${s.id}"]`)?.getAttribute('d')),
        inView: inView.length,
      };
    });
    expect(opened.paths).toBe(400);
    expect(opened.order).toBe(true);
    expect(opened.inView).toBeGreaterThan(10);
    expect(opened.inViewOutlined).toBe(true);
    expect(opened.waiting).toBeGreaterThan(200);

    await page.waitForFunction(() => window.quillexApp!.vectorLayer.waitingCount === 0);
    const outlines = () => page.evaluate(() => Array.from(document.querySelectorAll('#committedStrokeLayer path'), (p) => p.getAttribute('d')));
    const later = await outlines();
    expect(later.every((d) => !!d)).toBe(true);
    // The same strokes as fresh records added a hundred at a time, each batch outlined at once.
    await page.evaluate(() => {
      const app = window.quillexApp!;
      const strokes = structuredClone(app.page.strokes);
      const board = structuredClone(app.state);
      board.pages[board.activePage].strokes = [];
      app.applyBoardState(board);
      for (let at = 0; at < strokes.length; at += 100) app.model.edit((edit) => edit.addStrokes(strokes.slice(at, at + 100)));
    });
    expect(await page.evaluate(() => window.quillexApp!.vectorLayer.waitingCount)).toBe(0);
    expect(await outlines()).toEqual(later);
  });
});
