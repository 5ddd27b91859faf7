// The live overlay from the desktop host to OBS: the host's board publishes
// through its own relay on 127.0.0.1, and a Chromium page (as OBS's browser
// source) opens the overlay link the dialog shows, with no outside service.
import type { Browser, Page } from 'playwright-core';
import { afterAll, describe, expect, it } from 'vitest';
import { launchChromium } from './browser';
import { HOST_BINARY, hostTestsRun, penStroke, type DevToolsPage } from './host-session';
import { useHostBoard } from './host-board';
import { wave } from './input';

const available = hostTestsRun();
if (!available) console.warn(`host overlay tests skipped: ${HOST_BINARY} does not exist (make host builds it)`);

describe.skipIf(!available)('live overlay from the desktop host', () => {
  const hostBoard = useHostBoard();
  let browser: Browser | undefined;
  afterAll(() => browser?.close());

  const hostStrokeIds = (page: DevToolsPage) => page.evaluate<string[]>('window.quillexApp.page.strokes.map((s) => s.id)');
  const overlayStrokeIds = (page: Page) => page.evaluate(() => window.quillexApp!.page.strokes.map((stroke) => stroke.id));

  it('the link of the overlay dialog opens in Chromium from the host\'s own server and mirrors the ink live', async () => {
    const board = await hostBoard.open();
    await board.evaluate(`document.getElementById('overlayBtn').click()`);
    await board.waitFor(`document.getElementById('overlayLinkInput').value !== ''`);
    const link = await board.evaluate<string>(`document.getElementById('overlayLinkInput').value`);
    const url = new URL(link);
    expect(url.hostname).toBe('127.0.0.1');
    expect([...url.searchParams.keys()].sort()).toEqual(['channel', 'mode']);
    await board.evaluate(`document.getElementById('closeOverlayDialogBtn').click()`);

    browser = await launchChromium();
    const overlay = await (await browser.newContext({ viewport: { width: 1280, height: 720 } })).newPage();
    await overlay.goto(link);
    await overlay.waitForSelector('html[data-board="ready"]');
    await board.waitFor(`document.getElementById('overlayBtn').dataset.overlayState === 'connected'`, 15_000);

    const box = await board.evaluate<{ x: number; y: number }>(`(() => { const r = document.getElementById('paper').getBoundingClientRect(); return { x: r.left, y: r.top }; })()`);
    await penStroke(board, wave(box.x + 80, box.y + 160, 400));
    await board.waitFor('window.quillexApp.page.strokes.length === 1');
    await expect.poll(() => overlayStrokeIds(overlay), { timeout: 10_000 }).toEqual(await hostStrokeIds(board));
    // The peer link carries the ink once it is up; the relay carried it before.
    await overlay.waitForFunction(() => window.quillexApp!.overlay.receiver!.linked, undefined, { timeout: 15_000 });
    await penStroke(board, wave(box.x + 80, box.y + 320, 400));
    await expect.poll(() => overlayStrokeIds(overlay), { timeout: 10_000 }).toEqual(await hostStrokeIds(board));
    expect(await overlay.evaluate(() => getComputedStyle(document.body).backgroundColor)).toBe('rgba(0, 0, 0, 0)');
  });
});
