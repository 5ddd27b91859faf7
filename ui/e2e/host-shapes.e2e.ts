// Shapes in the desktop host: while a shape is dragged it is shown on the live
// shape path and its committed path stays hidden and untouched; the release
// puts it back into the committed layer where it was dropped.
import { describe, expect, it } from 'vitest';
import { HOST_BINARY, hostTestsRun } from './host-session';
import { useHostBoard } from './host-board';

const available = hostTestsRun();
if (!available) console.warn(`host shape tests skipped: ${HOST_BINARY} does not exist (make host builds it)`);

describe.skipIf(!available)('shapes in the desktop host', () => {
  const hostBoard = useHostBoard();

  it('a dragged shape moves on the transform preview without touching the committed layer', async () => {
    const page = await hostBoard.open();
    const from = await page.evaluate<{ x: number; y: number }>(`(() => {
      const app = window.quillexApp;
      app.model.edit((edit) => edit.replaceShapes([
        { id: 'box', type: 'rect', x: 100, y: 100, width: 200, height: 100, rotation: 0, color: '#111111', size: 2 },
      ]), { undoable: false });
      app.selectTool('select');
      window.__committedBefore = document.querySelector('[data-shape-id="box"]');
      const rect = app.els.liveCanvas.getBoundingClientRect();
      const view = app.liveCanvasViewport;
      return { x: rect.left + ((150 - view.x) * rect.width) / view.width, y: rect.top + ((150 - view.y) * rect.height) / view.height };
    })()`);
    const mouse = (type: string, x: number, y: number, buttons: number) =>
      page.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons, clickCount: 1, pointerType: 'mouse' });
    await mouse('mousePressed', from.x, from.y, 1);
    for (let i = 1; i <= 10; i++) await mouse('mouseMoved', from.x + i * 8, from.y + i * 4, 1);
    await page.evaluate('new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))');
    const during = await page.evaluate<{ hidden: string; sameElement: boolean; live: string; committedD: string }>(`(() => {
      const committed = document.querySelector('[data-shape-id="box"]');
      return {
        hidden: committed.style.visibility,
        sameElement: committed === window.__committedBefore,
        live: document.getElementById('liveShapePath').getAttribute('d'),
        committedD: committed.getAttribute('d'),
      };
    })()`);
    expect(during.hidden).toBe('hidden');
    expect(during.sameElement).toBe(true);
    expect(during.committedD).toBe('M 100 100 L 300 100 L 300 200 L 100 200 Z');
    expect(during.live).not.toBe(during.committedD);
    expect(during.live).toMatch(/^M 1\d\d(\.\d+)? 1\d\d/);

    await mouse('mouseReleased', from.x + 80, from.y + 40, 0);
    const after = await page.evaluate<{ live: string; committed: string; visible: string; x: number }>(`(() => {
      const committed = document.querySelector('[data-shape-id="box"]');
      return {
        live: document.getElementById('liveShapePath').getAttribute('d'),
        committed: committed.getAttribute('d'),
        visible: committed.style.visibility,
        x: window.quillexApp.page.shapes[0].x,
      };
    })()`);
    expect(after.live).toBe('');
    expect(after.visible).toBe('');
    expect(after.x).toBeGreaterThan(150);
    expect(after.committed.startsWith(`M ${after.x}`) || after.committed.startsWith(`M ${Math.round(after.x * 100) / 100}`)).toBe(true);
  });
});
