// Gestures that end in other ways than their own release: a tool switch in
// the middle of a stroke or an eraser sweep, undo while writing. The board
// must take the next pointer afterwards and keep only ink that was drawn.
import { describe, expect, test } from 'vitest';
import { readApp as app, readStrokes as strokes, useBoardSession } from './board-session';
import { wave } from './input';

const { openBoard } = useBoardSession();

describe('a gesture ended from outside', () => {
  test.each(['v', 'e', 'h'])('touch stroke, %s while moving, lift, P: every later stroke of every pointer appears', async (key) => {
    const { page, input, box } = await openBoard();
    await input.touchStart({ x: box.x + 200, y: box.y + 200 });
    for (let i = 1; i <= 5; i++) await input.touchMove({ x: box.x + 200 + i * 20, y: box.y + 200 });
    await page.keyboard.press(key);
    await input.touchMove({ x: box.x + 400, y: box.y + 260 });
    await input.touchEnd();
    await page.keyboard.press('p');
    const before = (await strokes(page)).length;
    for (let row = 0; row < 3; row++) await input.stroke(wave(box.x + 300, box.y + 300 + row * 60, 150, 12), { pointerType: 'mouse' });
    await input.stroke(wave(box.x + 300, box.y + 500, 150, 12), { pointerType: 'pen' });
    await input.touch(Array.from({ length: 10 }, (_, i) => ({ x: box.x + 300 + i * 15, y: box.y + 560 })));
    expect((await strokes(page)).length).toBe(before + 5);
    expect(await app(page, 'app.pointerId')).toBeNull();
  });

  test('E in the middle of a pen stroke ends it where the pen was, not at the lift point', async () => {
    const { page, input, box } = await openBoard();
    const start = { x: box.x + 200, y: box.y + 300 };
    await input.press(start);
    for (let i = 1; i <= 10; i++) await input.move({ x: start.x + i * 10, y: start.y });
    await page.keyboard.press('e');
    // The pen keeps moving far away and lifts there: none of that is ink.
    await input.move({ x: box.x + 900, y: box.y + 700 });
    await input.release({ x: box.x + 900, y: box.y + 700 });
    const [stroke] = await strokes(page);
    const scale = await app<number>(page, 'app.displayScale');
    const reach = (x: number) => (x - box.x) / scale;
    expect(Math.max(...stroke.points.map((p) => p.x))).toBeLessThan(reach(start.x + 100) + 1);
    expect(Math.max(...stroke.points.map((p) => p.y))).toBeLessThan((start.y - box.y) / scale + 1);
    expect(stroke.rawPoints.at(-1)!.phase).toBe('up');
    expect(await app(page, 'app.tool')).toBe('eraser');
    expect(await page.locator('#committedStrokeLayer path').count()).toBe(1);
    // The eraser works at once with the next press.
    await input.stroke([{ x: start.x + 50, y: start.y - 5 }, { x: start.x + 50, y: start.y + 5 }], { pointerType: 'mouse' });
    expect(await strokes(page)).toEqual([]);
  });

  test('undo while writing drops the stroke in progress and steps back once', async () => {
    const { page, input, box } = await openBoard();
    await input.stroke(wave(box.x + 300, box.y + 200, 200, 12));
    const [first] = await strokes(page);
    await input.press({ x: box.x + 300, y: box.y + 400 });
    await input.move({ x: box.x + 400, y: box.y + 420 });
    await page.keyboard.press('Control+z');
    await input.move({ x: box.x + 500, y: box.y + 440 });
    await input.release({ x: box.x + 500, y: box.y + 440 });
    expect(await strokes(page)).toEqual([]);
    expect(await page.locator('#liveStrokePath').getAttribute('d')).toBe('');
    await page.keyboard.press('Control+y');
    expect((await strokes(page)).map((s) => s.id)).toEqual([first.id]);
  });
});
