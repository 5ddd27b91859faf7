// A board of many strokes opened in the real page: the strokes in view are
// outlined at once, the rest soon after, and the layer ends exactly as one
// whose strokes were all outlined at once.
import { describe, expect, test } from 'vitest';
import { useBoardSession } from './board-session';
import { wave } from './input';

const session = useBoardSession();

describe('opening a large board', () => {
  test('outlines the strokes in view first and the rest later, ending as if all were outlined at once', async () => {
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
        // The first strokes of the page lie at its bottom: page order is not the order to outline in.
        const dy = (99 - Math.floor(i / 4)) * 110;
        const dx = (i % 4) * 260;
        copy.points = copy.points.map((p) => ({ ...p, x: p.x + dx, y: p.y + dy }));
        copy.rawPoints = copy.rawPoints?.map((p) => ({ ...p, x: p.x + dx, y: p.y + dy }));
        return copy;
      });
      // The order in which strokes get their outlines.
      const outlined: string[] = [];
      (window as unknown as { outlined: string[] }).outlined = outlined;
      new MutationObserver((records) => {
        for (const record of records) outlined.push((record.target as SVGPathElement).dataset.strokeId!);
      }).observe(document.getElementById('committedStrokeLayer')!, { subtree: true, attributeFilter: ['d'] });
      app.applyBoardState(board);
      // Still inside the same task.
      const view = app.getVisibleCanvasRect();
      const paths = Array.from(document.querySelectorAll('#committedStrokeLayer path'));
      const inView = app.page.strokes.filter((s) => s.points.some((p) => p.y > view.y && p.y < view.y + view.height));
      const farOut = app.page.strokes.filter((s) => s.points.every((p) => p.y > view.y + view.height + 200));
      return {
        paths: paths.length,
        order: paths.every((path, i) => (path as SVGPathElement).dataset.strokeId === `copy-${i}`),
        waiting: app.vectorLayer.waitingCount,
        inView: inView.map((s) => s.id),
        farOut: farOut.map((s) => s.id),
      };
    });
    expect(opened.paths).toBe(400);
    expect(opened.order).toBe(true);
    expect(opened.inView.length).toBeGreaterThan(10);
    expect(opened.waiting).toBeGreaterThan(200);

    await page.waitForFunction(() => window.quillexApp!.vectorLayer.waitingCount === 0);
    const outlines = () => page.evaluate(() => Array.from(document.querySelectorAll('#committedStrokeLayer path'), (p) => p.getAttribute('d')));
    const later = await outlines();
    expect(later.every((d) => !!d)).toBe(true);
    // Every stroke in view was outlined before any stroke far out of view.
    const outlined = await page.evaluate(() => (window as unknown as { outlined: string[] }).outlined);
    expect(new Set(outlined).size).toBe(400);
    expect(opened.farOut.length).toBeGreaterThan(200);
    const lastInView = Math.max(...opened.inView.map((id) => outlined.indexOf(id)));
    const firstFarOut = Math.min(...opened.farOut.map((id) => outlined.indexOf(id)));
    expect(lastInView).toBeLessThan(firstFarOut);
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
