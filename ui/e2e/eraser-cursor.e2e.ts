// The eraser shows a circle of what it reaches, following its size and the zoom.
import { describe, expect, it } from 'vitest';
import { readApp, useBoardSession } from './board-session';

const session = useBoardSession();

const cursorDiameter = async (page: import('playwright-core').Page) => {
  const cursor = await page.evaluate(() => window.quillexApp!.els.liveCanvas.style.cursor);
  const svg = decodeURIComponent(cursor.slice(cursor.indexOf(',') + 1));
  return 2 * Number(/ r="([\d.]+)"/.exec(svg)?.[1]);
};

const expectedDiameter = (page: import('playwright-core').Page) =>
  readApp<number>(page, 'Math.round(2 * 0.7 * app.size * app.displayScale * app.zoom)');

describe('the eraser cursor', () => {
  it('is a circle as wide as the eraser reaches, after a size change and a zoom', async () => {
    const { page } = await session.openBoard();
    await page.keyboard.press('e');
    expect(await readApp(page, 'app.tool')).toBe('eraser');
    const first = await cursorDiameter(page);
    expect(first).toBe(await expectedDiameter(page));

    await page.click('#brushSizeBtn');
    for (let i = 0; i < 4; i++) await page.click('#sizeDownBtn');
    const smaller = await cursorDiameter(page);
    expect(smaller).toBe(await expectedDiameter(page));
    expect(smaller).toBeLessThan(first);

    await page.click('#zoomInBtn');
    await page.waitForFunction(() => window.quillexApp!.zoom > 1);
    await page.waitForTimeout(400);
    const zoomed = await cursorDiameter(page);
    expect(zoomed).toBe(await expectedDiameter(page));
    expect(zoomed).toBeGreaterThan(smaller);

    // Back to the pen: its own cursor again.
    await page.keyboard.press('p');
    expect(await page.evaluate(() => window.quillexApp!.els.liveCanvas.style.cursor)).toContain('brush-dot.png');
  });
});
