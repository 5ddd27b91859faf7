// The board in headless Chromium, driven by real pointer and keyboard input:
// strokes land in the page record and on the screen, the controls change
// what the next stroke is, and the page grows, zooms and goes full screen.
import { describe, expect, test } from 'vitest';
import { readApp, readStrokes, useBoardSession } from './board-session';
import { PointerDriver, darkPixels, wave } from './input';

const session = useBoardSession();
const openBoard = session.openBoard;
const strokes = readStrokes;
const app = readApp;

describe('writing', () => {
  test('a pen stroke with pressure and tilt is committed and painted where it was drawn', async () => {
    const { page, input, box } = await openBoard();
    const left = box.x + 300;
    const top = box.y + 250;
    const before = darkPixels(await page.screenshot({ clip: { x: left - 20, y: top - 60, width: 440, height: 120 } }));
    await input.stroke(wave(left, top, 400, 40, { tiltX: 30, tiltY: -10 }));
    const [stroke] = await strokes(page);
    expect(stroke).toMatchObject({
      brush: 'round', style: 'pen', color: '#1d1d1f', size: 2, engineVersion: 2, renderEngine: 'perfect-freehand-v1',
      pressureEnabled: true, completed: true,
    });
    expect(stroke.rawPoints[0]).toMatchObject({ phase: 'down', pointerType: 'pen', tiltX: 30, tiltY: -10 });
    expect(stroke.rawPoints.at(-1)!.phase).toBe('up');
    expect(new Set(stroke.points.map((p) => p.pointerType))).toEqual(new Set(['pen']));
    const pressures = stroke.points.map((p) => p.pressure);
    expect(Math.max(...pressures) - Math.min(...pressures)).toBeGreaterThan(0.3);
    // The ink is on screen inside the drawn band, and nowhere else nearby.
    const after = darkPixels(await page.screenshot({ clip: { x: left - 20, y: top - 60, width: 440, height: 120 } }));
    expect(after - before).toBeGreaterThan(300);
    expect(darkPixels(await page.screenshot({ clip: { x: left, y: top + 120, width: 400, height: 120 } }))).toBe(0);
    expect(await page.locator('#committedStrokeLayer path').count()).toBe(1);
    expect(await page.locator('#liveStrokePath').getAttribute('d')).toBe('');
    expect(await page.locator('#emptyHint').isHidden()).toBe(true);
  });

  test('mouse and touch strokes get simulated pressure; a finger never scrolls the page', async () => {
    const { page, input, box } = await openBoard();
    await input.stroke(wave(box.x + 200, box.y + 200, 300), { pointerType: 'mouse' });
    await input.touch(Array.from({ length: 20 }, (_, i) => ({ x: box.x + 250 + i * 8, y: box.y + 400 - i * 12 })));
    const [mouse, touch] = await strokes(page);
    expect(mouse.engineVersion).toBe(1);
    expect(mouse.points[0]).toMatchObject({ pressure: 0.48, pointerType: 'mouse' });
    expect(touch.points[0].pointerType).toBe('touch');
    expect(touch.points.length).toBeGreaterThan(20);
    expect(await app<number>(page, 'app.els.canvasScroll.scrollTop')).toBe(0);
  });

  test('a tap leaves one point and two raw samples; a right-button press starts nothing', async () => {
    const { page, input, box } = await openBoard();
    await input.stroke([{ x: box.x + 300, y: box.y + 300 }], { pointerType: 'mouse' });
    await input.stroke(wave(box.x + 300, box.y + 400, 200), { pointerType: 'mouse', button: 'right' });
    const list = await strokes(page);
    expect(list).toHaveLength(1);
    expect(list[0].points).toHaveLength(1);
    expect(list[0].rawPoints.map((r) => r.phase)).toEqual(['down', 'up']);
  });

  test('a release outside the writing surface ends the stroke at the last sample inside', async () => {
    const { page, input, box } = await openBoard();
    const inside = { x: box.x + 400, y: box.y + 300 };
    await input.press(inside);
    await input.move({ x: inside.x + 80, y: inside.y + 10 });
    await input.move({ x: 20, y: inside.y + 10 }); // over the tool rail
    await input.release({ x: 20, y: inside.y + 10 });
    const [stroke] = await strokes(page);
    const last = stroke.rawPoints.at(-1)!;
    const lastInside = stroke.rawPoints.at(-2)!;
    expect(last.phase).toBe('up');
    expect([last.x, last.y]).toEqual([lastInside.x, lastInside.y]);
    expect(Math.max(...stroke.points.map((p) => p.x))).toBeLessThan(
      (await app<number>(page, 'app.logicalWidth')) * 0.6,
    );
  });

  test('a second pointer during a stroke and a resize mid-stroke lose nothing', async () => {
    const { page, input, box } = await openBoard();
    await input.press({ x: box.x + 300, y: box.y + 300 });
    await input.move({ x: box.x + 340, y: box.y + 310 });
    await input.touch([{ x: box.x + 600, y: box.y + 500 }, { x: box.x + 650, y: box.y + 520 }]);
    await page.setViewportSize({ width: 1200, height: 800 });
    await input.move({ x: box.x + 380, y: box.y + 320 });
    await input.release({ x: box.x + 380, y: box.y + 320 });
    await page.waitForTimeout(200);
    const list = await strokes(page);
    expect(list).toHaveLength(1);
    expect(list[0].rawPoints.map((r) => r.pointerType)).not.toContain('touch');
    expect(await page.locator('#liveStrokePath').getAttribute('d')).toBe('');
    expect(await page.locator('#committedStrokeLayer path').count()).toBe(1);
  });
});

describe('controls', () => {
  test('brush, colour and size popovers set what the next stroke is', async () => {
    const { page, input, box } = await openBoard();
    await page.click('#penTool'); // the pen is already active: opens the brush popover
    await page.click('[data-brush-option="fountain"]');
    expect(await page.locator('#penBrushPopover').isHidden()).toBe(true);
    await page.click('#inkColorBtn');
    await page.click('#inkSwatches [data-color="#e04444"]');
    await page.click('#brushSizeBtn');
    await page.click('#sizeUpBtn');
    await page.click('#sizeUpBtn');
    expect(await page.locator('#toast').textContent()).toBe('画笔粗细 4');
    // The first press on the board only closes the size popover.
    await input.stroke(wave(box.x + 600, box.y + 300, 100));
    expect(await strokes(page)).toEqual([]);
    await input.stroke(wave(box.x + 300, box.y + 300, 300, 30, { tiltX: 40, tiltY: 10 }));
    const [stroke] = await strokes(page);
    expect(stroke).toMatchObject({ brush: 'fountain', renderEngine: 'native-v2', color: '#e04444', size: 4, style: 'pen' });
    const d = await page.locator('#committedStrokeLayer path').getAttribute('d');
    expect(d).toMatch(/^M[\d.-]+ [\d.-]+A/); // nib ellipses
    const stored = JSON.parse((await page.evaluate(() => localStorage.getItem('quillex-preferences-v1')))!);
    expect(stored).toMatchObject({ penBrush: 'fountain', toolSizes: { pen: 4 } });
  });

  test('H picks the marker with its own size; P keeps the marker brush', async () => {
    const { page } = await openBoard();
    await page.keyboard.press('e');
    expect(await app(page, 'app.tool')).toBe('eraser');
    expect(await app(page, 'app.size')).toBe(24);
    await page.keyboard.press('h');
    expect(await app(page, '[app.tool, app.penBrush, app.size]')).toEqual(['pen', 'marker', 8]);
    expect(await page.locator('#toast').textContent()).toBe('已切换为荧光笔');
    await page.keyboard.press('p');
    expect(await app(page, '[app.tool, app.penBrush]')).toEqual(['pen', 'marker']);
    // A marker stroke is translucent and multiplies with the ink beneath it.
    const box = (await page.locator('#liveCanvas').boundingBox())!;
    await (await PointerDriver.attach(page)).stroke(wave(box.x + 300, box.y + 300, 200));
    const marker = page.locator('#committedStrokeLayer path');
    expect(await marker.getAttribute('fill-opacity')).toBe('.32');
    expect(await marker.evaluate((path) => getComputedStyle(path).mixBlendMode)).toBe('multiply');
    expect((await strokes(page))[0]).toMatchObject({ brush: 'marker', style: 'marker', size: 8, renderEngine: 'native-v2' });
    // Typing in the name field never switches tools.
    await page.click('#boardName');
    await page.keyboard.press('e');
    expect(await app(page, 'app.tool')).toBe('pen');
  });

  test('the marker chosen with H is the brush after a restart', async () => {
    const { page } = await openBoard();
    await page.keyboard.press('h');
    expect(JSON.parse((await page.evaluate(() => localStorage.getItem('quillex-preferences-v1')))!).penBrush).toBe('marker');
    await page.reload();
    await page.waitForSelector('html[data-board="ready"]');
    expect(await app(page, '[app.penBrush, app.size]')).toEqual(['marker', 8]);
    expect(await page.locator('#penTool').getAttribute('data-brush')).toBe('marker');
  });

  test('stored preferences of any shape load field by field', async () => {
    const { page } = await openBoard(JSON.stringify({ toolSizes: { pen: 99, marker: 'x', eraser: 3.4 }, penBrush: 'pencil' }));
    expect(await app(page, '[app.toolSizes.pen, app.toolSizes.marker, app.toolSizes.eraser, app.penBrush]')).toEqual([24, 8, 3, 'round']);
    const broken = await openBoard('{not json');
    expect(await app(broken.page, '[app.size, app.penBrush]')).toEqual([2, 'round']);
  });

  test('paper colour and style apply to the page', async () => {
    const { page } = await openBoard();
    await page.click('#canvasBtn');
    await page.click('#paperStyles [data-paper="grid"]');
    await page.click('#paperSwatches [data-paper-color="chalkboard"]');
    expect(await app(page, '[app.page.paper, app.page.background]')).toEqual(['grid', 'chalkboard']);
    expect(await page.locator('#paper').getAttribute('class')).toContain('paper-grid');
    expect(await page.evaluate(() => getComputedStyle(document.getElementById('paper')!).backgroundColor)).toBe('rgb(31, 74, 58)');
  });
});

describe('pages and view', () => {
  test('scrolling near the end grows the page by one frame, then waits for ink in it', async () => {
    const { page, input, box } = await openBoard();
    const [height, frame] = await app<number[]>(page, '[app.page.height, app.frameHeight]');
    const scrollToEnd = () => page.evaluate(() => {
      const scroll = window.quillexApp!.els.canvasScroll;
      scroll.scrollTop = scroll.scrollHeight;
      scroll.dispatchEvent(new Event('scroll'));
    });
    await scrollToEnd();
    expect(await app(page, 'app.page.height')).toBeCloseTo(height + frame, 6);
    await scrollToEnd();
    expect(await app(page, 'app.page.height')).toBeCloseTo(height + frame, 6);
    // Write in the last frame, then scroll again: one more frame.
    await page.waitForTimeout(100);
    await input.stroke(wave(box.x + 300, 780, 200), { pointerType: 'mouse' });
    expect(await app(page, 'app.page.strokes.length')).toBe(1);
    await scrollToEnd();
    expect(await app(page, 'app.page.height')).toBeCloseTo(height + 2 * frame, 6);
  });

  test('zoom stays within 60% and 180%, and drawing still lands under the pointer', async () => {
    const { page, input } = await openBoard();
    for (let i = 0; i < 12; i++) await page.click('#zoomInBtn');
    expect(await page.locator('#zoomLabel').textContent()).toBe('180%');
    await page.evaluate(() => window.quillexApp!.setZoom(0.634));
    expect(await app(page, 'app.zoom')).toBe(0.63);
    for (let i = 0; i < 10; i++) await page.click('#zoomOutBtn');
    expect(await page.locator('#zoomLabel').textContent()).toBe('60%');
    await page.waitForTimeout(400);
    const box = (await page.locator('#liveCanvas').boundingBox())!;
    const target = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await input.stroke([target, { x: target.x + 1, y: target.y }], { pointerType: 'mouse' });
    const [stroke] = await strokes(page);
    const expected = await page.evaluate(({ x, y }) => {
      const a = window.quillexApp!;
      const rect = a.els.paper.getBoundingClientRect();
      return { x: ((x - rect.left) / rect.width) * a.logicalWidth, y: ((y - rect.top) / rect.height) * a.logicalHeight };
    }, target);
    expect(stroke.rawPoints[0].x).toBeCloseTo(expected.x, 1);
    expect(stroke.rawPoints[0].y).toBeCloseTo(expected.y, 1);
  });

  test('focus mode hides the top bar, widens the sheet and resets the zoom', async () => {
    const { page } = await openBoard();
    await page.click('#zoomInBtn');
    const width = await app<number>(page, 'app.els.paperShadow.getBoundingClientRect().width');
    await page.keyboard.press('f');
    await page.waitForFunction(() => document.getElementById('appShell')!.classList.contains('immersive-mode'));
    await page.waitForTimeout(300);
    expect(await page.locator('.top-bar').isHidden()).toBe(true);
    expect(await page.locator('#zoomLabel').textContent()).toBe('100%');
    expect(await app<number>(page, 'app.els.paperShadow.getBoundingClientRect().width')).toBeGreaterThan(width / 1.1);
    await page.click('#exitFocusBtn');
    await page.waitForFunction(() => !document.getElementById('appShell')!.classList.contains('immersive-mode'));
    expect(await page.locator('#focusLabel').textContent()).toBe('全屏');
  });
});
