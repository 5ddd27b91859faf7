// Scratch walk through the desktop host (not committed).
import { writeFileSync } from 'node:fs';
import { startDisplay, startHost, waitForBoard, type DevToolsPage } from './e2e/host-session';

const shot = async (page: DevToolsPage, name: string) => {
  const { data } = await page.send<{ data: string }>('Page.captureScreenshot', { format: 'png' });
  writeFileSync(`/tmp/walk/${name}.png`, Buffer.from(data, 'base64'));
};
const mouse = (page: DevToolsPage, type: string, x: number, y: number, extra: object = {}) =>
  page.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1, ...extra });
const pen = (force: number, tiltX = 0, tiltY = 0) => ({ pointerType: 'pen', force, tiltX, tiltY });
const key = async (page: DevToolsPage, k: string, code = `Key${k.toUpperCase()}`, modifiers = 0) => {
  await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: k, code, modifiers, windowsVirtualKeyCode: k.toUpperCase().charCodeAt(0) });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: k, code, modifiers, windowsVirtualKeyCode: k.toUpperCase().charCodeAt(0) });
};
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

async function penStroke(page: DevToolsPage, x0: number, y0: number, w: number, steps = 30) {
  await mouse(page, 'mousePressed', x0, y0, pen(0.2, 20, -10));
  for (let i = 1; i <= steps; i++) await mouse(page, 'mouseMoved', x0 + (w * i) / steps, y0 + Math.sin(i / 4) * 25, pen(0.2 + 0.7 * Math.sin((Math.PI * i) / steps), 20, -10));
  await mouse(page, 'mouseReleased', x0 + w, y0 + Math.sin(steps / 4) * 25, pen(0));
}

const display = await startDisplay();
const host = await startHost({ display: display.display });
try {
  const page = await host.page();
  await waitForBoard(page);
  await shot(page, '01-start');
  const box = await page.evaluate<{ x: number; y: number; width: number; height: number }>(
    `(() => { const r = document.getElementById('liveCanvas').getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; })()`);
  console.log('box', box);
  for (let row = 0; row < 4; row++) await penStroke(page, box.x + 150, box.y + 120 + row * 70, 500);
  await shot(page, '02-four-strokes');
  // E mid-stroke, keep moving far away.
  await mouse(page, 'mousePressed', box.x + 150, box.y + 450, pen(0.5));
  for (let i = 1; i <= 10; i++) await mouse(page, 'mouseMoved', box.x + 150 + i * 15, box.y + 450, pen(0.5));
  await key(page, 'e');
  await mouse(page, 'mouseMoved', box.x + 900, box.y + 600, pen(0.5));
  await mouse(page, 'mouseReleased', box.x + 900, box.y + 600, pen(0));
  // Eraser sweep through the second row.
  await mouse(page, 'mousePressed', box.x + 300, box.y + 150, pen(0.5));
  for (let i = 1; i <= 10; i++) await mouse(page, 'mouseMoved', box.x + 300, box.y + 150 + i * 8, pen(0.5));
  await mouse(page, 'mouseReleased', box.x + 300, box.y + 230, pen(0));
  await sleep(100);
  await shot(page, '03-after-E-and-erase');
  console.log('strokes', await page.evaluate('window.quillexApp.page.strokes.length'), 'tool', await page.evaluate('window.quillexApp.tool'));
  await key(page, 'z', 'KeyZ', 2);
  await sleep(100);
  console.log('after undo strokes', await page.evaluate('window.quillexApp.page.strokes.length'));
  await key(page, 'p');
  // Touch, V mid-stroke, then P and strokes with each pointer.
  await page.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: box.x + 700, y: box.y + 150, id: 1 }] });
  for (let i = 1; i < 6; i++) await page.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: box.x + 700 + i * 20, y: box.y + 150 + i * 10, id: 1 }] });
  await key(page, 'v');
  await page.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await key(page, 'p');
  const before = await page.evaluate<number>('window.quillexApp.page.strokes.length');
  await penStroke(page, box.x + 700, box.y + 350, 200);
  await mouse(page, 'mousePressed', box.x + 700, box.y + 420, { pointerType: 'mouse' });
  await mouse(page, 'mouseMoved', box.x + 850, box.y + 430, { pointerType: 'mouse' });
  await mouse(page, 'mouseReleased', box.x + 850, box.y + 430, { pointerType: 'mouse', buttons: 0 });
  console.log('strokes after V switch', before, '->', await page.evaluate('window.quillexApp.page.strokes.length'));
  await shot(page, '04-after-touch-switch');
  // Zoom in with ctrl+wheel at a point; then the focus mode.
  for (let i = 0; i < 6; i++) await page.send('Input.dispatchMouseEvent', { type: 'mouseWheel', x: box.x + 300, y: box.y + 300, deltaX: 0, deltaY: -100, modifiers: 2 });
  await sleep(400);
  await shot(page, '05-zoomed');
  console.log('zoom', await page.evaluate('window.quillexApp.zoom'), 'scroll', await page.evaluate('[window.quillexApp.els.canvasScroll.scrollLeft, window.quillexApp.els.canvasScroll.scrollTop, window.quillexApp.els.canvasScroll.scrollWidth, window.quillexApp.els.canvasScroll.clientWidth]'));
  await page.evaluate('window.quillexApp.setZoom(1)');
  const h0 = await page.evaluate('window.quillexApp.page.height');
  await key(page, 'f');
  await sleep(600);
  await shot(page, '06-focus');
  await key(page, 'f');
  await sleep(600);
  console.log('height', h0, '->', await page.evaluate('window.quillexApp.page.height'));
  // Documents dialog.
  await page.evaluate(`document.getElementById('documentsBtn').click()`);
  await sleep(800);
  await shot(page, '07-documents');
} finally {
  await host.stop();
  await display.stop();
}
