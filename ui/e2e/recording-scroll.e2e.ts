// The recorded picture while the view scrolls: the scene moves by whole
// pixels and only the band that came into view is painted, and what that
// gives is the picture a full repaint gives.
import { describe, expect, it } from 'vitest';
import { useBoardSession } from './board-session';

const session = useBoardSession();

describe('the recorded scene while scrolling', () => {
  it('moves with the view and paints only the new band, matching a full repaint', async () => {
    const board = await session.openBoard();
    const { page } = board;
    // At 180 % the page is taller than the view: there is room to scroll.
    await page.evaluate(() => window.quillexApp!.setZoom(1.8));
    await page.waitForTimeout(600);
    for (let row = 0; row < 4; row++) {
      const box = (await page.locator('#liveCanvas').boundingBox())!;
      for (let i = 0; i < 3; i++) {
        const left = box.x + 60 + i * 260;
        const middle = box.y + 80 + row * 40 + i * 25;
        await board.input.stroke(
          Array.from({ length: 24 }, (_, k) => ({ x: left + k * 9, y: middle + Math.sin(k / 2) * 30, force: 0.7 })),
          { pointerType: 'pen' },
        );
      }
      await page.evaluate(() => (window.quillexApp!.scrollArea().scrollTop += 120));
      await page.waitForTimeout(150);
    }

    const result = await page.evaluate(() => {
      const app = window.quillexApp!;
      const surface = app.recording.surface;
      const scroll = app.scrollArea();
      // Past the margin above the page, where the view shows a page of constant height.
      scroll.scrollTop = 40;
      surface.createComposite();
      surface.renderRecordingFrame();
      // Moving the scene draws its canvas onto itself; a full repaint does not.
      let moves = 0;
      const drawImage = CanvasRenderingContext2D.prototype.drawImage;
      CanvasRenderingContext2D.prototype.drawImage = function (this: CanvasRenderingContext2D, ...args: unknown[]) {
        if (args[0] === this.canvas) moves++;
        return (drawImage as (...a: unknown[]) => void).apply(this, args);
      };
      try {
        for (const step of [37, 53, 41, -29, 61, 77, -45, 33]) {
          scroll.scrollTop += step;
          surface.renderRecordingFrame();
        }
      } finally {
        CanvasRenderingContext2D.prototype.drawImage = drawImage;
      }
      const scene = surface.recordingSceneCanvas!;
      const read = () => scene.getContext('2d')!.getImageData(0, 0, scene.width, scene.height).data;
      const moved = read().slice();
      surface.markDirty();
      surface.renderRecordingFrame();
      const full = read();
      let differing = 0;
      let inked = 0;
      for (let i = 0; i < full.length; i += 4) {
        const difference = Math.max(Math.abs(full[i] - moved[i]), Math.abs(full[i + 1] - moved[i + 1]), Math.abs(full[i + 2] - moved[i + 2]));
        if (difference > 16) differing++;
        if (full[i] < 128) inked++;
      }
      surface.releaseRecordingSurface();
      return { moves, differing, inked, pixels: full.length / 4, top: scroll.scrollTop };
    });
    expect(result.top).toBe(268);
    expect(result.moves).toBe(8);
    expect(result.inked).toBeGreaterThan(3000);
    expect(result.differing).toBeLessThan(result.pixels * 0.001);
  });
});
