// The stroke in progress as the writer sees it: its ink reaches the nib even
// while the pen rests without lifting, and whatever is drawn only to keep up
// with the pen never becomes part of the stroke that is kept.
import { beforeAll, describe, expect, test } from 'vitest';
import { InkGesture, getInkMode, type RawSample } from '../src/ink/engine';
import { INTERPOLATION_DISTANCE } from '../src/tools/pen/pen-tool';
import { loadEngine } from '../tests/engine-load';
import { readApp as app, readStrokes as strokes, useBoardSession, type StrokeInfo } from './board-session';

const { openBoard } = useBoardSession();

beforeAll(loadEngine);

/** The live path's box on screen. */
const liveBox = (page: import('playwright-core').Page) =>
  page.evaluate(() => {
    const box = document.getElementById('liveStrokePath')!.getBoundingClientRect();
    return { left: box.left, right: box.right, top: box.top, bottom: box.bottom, height: box.height };
  });

/** The points the pen tool makes of these raw samples, made again here. */
function replayed(stroke: StrokeInfo & { inkMode: string }, visualScale: number) {
  const mode = getInkMode(stroke.inkMode);
  const gesture = new InkGesture({
    pressureEnabled: stroke.pressureEnabled,
    stabilizerEnabled: mode.stabilizerEnabled,
    stabilizerOptions: mode.stabilizerOptions,
    visualScale,
    interpolationDistance: INTERPOLATION_DISTANCE,
  });
  const [first, ...rest] = stroke.rawPoints as RawSample[];
  gesture.begin(first);
  for (const raw of rest.slice(0, -1)) gesture.add(raw);
  gesture.finish(rest[rest.length - 1]);
  return gesture.stroke.points;
}

describe('the stroke in progress', () => {
  test('a pen held still mid-stroke: the ink reaches the nib and stops there; the kept stroke is its samples only', async () => {
    const { page, input, box } = await openBoard();
    const start = { x: box.x + 200, y: box.y + 300 };
    const sent = [start];
    await input.press(start);
    for (let i = 1; i <= 30; i++) {
      sent.push({ x: start.x + i * 10, y: start.y });
      await input.move(sent[sent.length - 1]);
    }
    // The pen rests on the surface: no more samples, no lift.
    await page.waitForTimeout(120);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    const pen = sent[sent.length - 1];
    const resting = await liveBox(page);
    // A straight stroke of even pressure: the box is as high as the line is
    // wide, and its round end reaches half that past the centre of the nib.
    const cap = resting.height / 2;
    expect(resting.right - cap).toBeGreaterThan(pen.x - 1.5);
    expect(resting.right - cap).toBeLessThan(pen.x + 1.5);
    expect(Math.abs((resting.top + resting.bottom) / 2 - pen.y)).toBeLessThan(1.5);

    for (let i = 1; i <= 5; i++) {
      sent.push({ x: pen.x + i * 8, y: pen.y + i * 4 });
      await input.move(sent[sent.length - 1]);
    }
    const lift = sent[sent.length - 1];
    await input.release(lift);
    sent.push(lift);
    expect(await page.locator('#liveStrokePath').getAttribute('d')).toBe('');

    const [stroke] = (await strokes(page)) as (StrokeInfo & { inkMode: string })[];
    const scale = await app<number>(page, 'app.displayScale * app.zoom');
    // Every kept raw sample is one the pen sent, in order: nothing predicted.
    expect(stroke.rawPoints.map((p) => [p.x, p.y, p.phase])).toEqual(
      sent.map((p, i) => [
        expect.closeTo((p.x - box.x) / scale, 6),
        expect.closeTo((p.y - box.y) / scale, 6),
        i === 0 ? 'down' : i === sent.length - 1 ? 'up' : 'move',
      ]),
    );
    // And its points are exactly what those samples make.
    expect(stroke.points).toEqual(replayed(stroke, scale));
  });

  test('while the pen moves the committed ink is left alone; the release adds the one stroke', async () => {
    const { page, input, box } = await openBoard();
    const line = async (y: number) => {
      await input.press({ x: box.x + 100, y });
      for (let i = 1; i <= 12; i++) await input.move({ x: box.x + 100 + i * 15, y: y + (i % 3) * 4 });
      await input.release({ x: box.x + 280, y });
    };
    await line(box.y + 120);
    await line(box.y + 180);
    // Every change to the committed layer from here on, kept on the page.
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { committedChanges: string[] }).committedChanges = seen;
      new MutationObserver((records) => {
        for (const record of records) seen.push(record.type === 'childList' ? `added ${record.addedNodes.length}` : record.type);
      }).observe(document.getElementById('strokeLayer')!, { subtree: true, childList: true, attributes: true, characterData: true });
    });
    const changes = () => page.evaluate(() => (window as unknown as { committedChanges: string[] }).committedChanges.slice());
    const nextFrames = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

    await input.press({ x: box.x + 100, y: box.y + 260 });
    for (let i = 1; i <= 20; i++) await input.move({ x: box.x + 100 + i * 12, y: box.y + 260 + (i % 4) * 5 });
    await nextFrames();
    expect(await page.locator('#liveStrokePath').getAttribute('d')).not.toBe('');
    expect(await changes()).toEqual([]);

    await input.release({ x: box.x + 340, y: box.y + 260 });
    await nextFrames();
    expect(await changes()).toEqual(['added 1']);
    expect(await page.locator('#committedStrokeLayer path').count()).toBe(3);
  });
});
