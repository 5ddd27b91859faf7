// The board's keys and its message line, with real key presses: PageDown and
// PageUp between pages and along the last page, and a message that stays for
// 1.5 s after the latest one.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { useBoardSession } from './board-session';
import { wave } from './input';

const session = useBoardSession();

const view = (page: Page) =>
  page.evaluate(() => {
    const scroll = document.getElementById('canvasScroll')!;
    const app = window.quillexApp!;
    return { top: scroll.scrollTop, visible: scroll.clientHeight, height: app.viewport.logicalHeight, active: app.activePage() };
  });

describe('page keys', () => {
  it('PageDown on the last page scrolls by at least 240 px, growing the page at its end; PageUp comes back', async () => {
    const { page, input, box } = await session.openBoard();
    const start = await view(page);
    const step = Math.max(240, start.visible * 0.85);
    let last = start;
    // Writing near the bottom of the view each time lets the page grow as far as the keys go.
    for (let i = 0; i < 4; i++) {
      await input.stroke(wave(box.x + 300, box.y + start.visible - 60, 120), { pointerType: 'mouse' });
      await page.keyboard.press('PageDown');
      const now = await view(page);
      expect(now.top - last.top).toBeCloseTo(step, 0);
      last = now;
    }
    expect(last.height).toBeGreaterThan(start.height);
    await page.keyboard.press('PageUp');
    expect(last.top - (await view(page)).top).toBeCloseTo(step, 0);
    expect((await view(page)).active).toBe(0);
  });

  it('PageDown and PageUp switch between the pages of a board that has several', async () => {
    const { page } = await session.openBoard();
    await page.evaluate(() => {
      const app = window.quillexApp!;
      const board = structuredClone(app.model.state);
      board.pages.push({ ...structuredClone(board.pages[0]), id: 'second', paper: 'grid' });
      app.applyBoardState(board);
    });
    await page.keyboard.press('PageDown');
    expect(await view(page)).toMatchObject({ active: 1, top: 0 });
    expect(await page.locator('#paper').getAttribute('class')).toContain('paper-grid');
    await page.keyboard.press('PageUp');
    expect((await view(page)).active).toBe(0);
  });
});

const focusMode = (page: Page) => page.evaluate(() => document.getElementById('appShell')!.classList.contains('immersive-mode'));

async function enterFocusMode(page: Page): Promise<void> {
  await page.keyboard.press('f');
  await page.waitForFunction(() => document.getElementById('appShell')!.classList.contains('immersive-mode'));
}

describe('Escape', () => {
  it('closes the popover in front, giving focus back to its button, and stays in focus mode', async () => {
    const { page } = await session.openBoard();
    await enterFocusMode(page);
    // Opened from the keyboard: focus sits in the popover.
    await page.focus('#inkColorBtn');
    await page.keyboard.press('Enter');
    await page.focus('#inkColorPopover .swatch');
    await page.keyboard.press('Escape');
    expect(await page.isHidden('#inkColorPopover')).toBe(true);
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('inkColorBtn');
    expect(await focusMode(page)).toBe(true);

    await page.click('#canvasBtn');
    await page.keyboard.press('Escape');
    expect(await page.isHidden('#paperPopover')).toBe(true);
    expect(await focusMode(page)).toBe(true);
  });

  it('closes a dialog and nothing else: focus mode and the tool stay', async () => {
    const { page } = await session.openBoard();
    await enterFocusMode(page);
    await page.click('#settingsBtn');
    await page.keyboard.press('e');
    await page.keyboard.press('Escape');
    expect(await page.evaluate(() => (document.getElementById('settingsDialog') as HTMLDialogElement).open)).toBe(false);
    expect(await focusMode(page)).toBe(true);
    expect(await page.evaluate(() => window.quillexApp!.tool)).toBe('pen');
  });
});

describe('the board name', () => {
  it('stores each edit, falls back to 未命名手稿 when emptied, and Enter hands the keys back to the board', async () => {
    const { page } = await session.openBoard();
    await page.click('#boardName');
    await page.keyboard.press('Control+a');
    await page.keyboard.type('期中复习');
    expect(await page.evaluate(() => window.quillexApp!.state.name)).toBe('期中复习');
    // Typing P or E in the field only types.
    await page.keyboard.type(' e');
    expect(await page.evaluate(() => window.quillexApp!.tool)).toBe('pen');
    await page.keyboard.press('Enter');
    await page.keyboard.press('e');
    expect(await page.evaluate(() => [window.quillexApp!.tool, window.quillexApp!.state.name])).toEqual(['eraser', '期中复习 e']);
    await page.fill('#boardName', '');
    expect(await page.evaluate(() => window.quillexApp!.state.name)).toBe('未命名手稿');
  });
});

describe('the message line', () => {
  it('a second message 1 s after the first stays 1.5 s after it was shown', async () => {
    const { page } = await session.openBoard();
    const shownAt = await page.evaluate(async () => {
      const app = window.quillexApp!;
      const toast = document.getElementById('toast')!;
      app.showToast('第一条');
      await new Promise((done) => setTimeout(done, 1000));
      app.showToast('第二条');
      const second = performance.now();
      // When did it hide? Watched from the page, so the test's own round trips do not blur it.
      return new Promise<number>((done) => {
        new MutationObserver(() => {
          if (toast.hidden) done(performance.now() - second);
        }).observe(toast, { attributes: true, attributeFilter: ['hidden'] });
      });
    });
    expect(shownAt).toBeGreaterThanOrEqual(1490);
    expect(shownAt).toBeLessThan(3000);
    expect(await page.textContent('#toast')).toBe('第二条');
  });
});
