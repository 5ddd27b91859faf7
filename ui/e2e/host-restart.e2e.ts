// When the page's renderer ends (a crash, the system killing it for memory)
// the desktop host starts the page again as a fresh launch does; when it ends
// twice in a row before the page said it started, the page starts without
// the stored board (?safe-start=1), which it then leaves untouched.
import { afterAll, describe, expect, it } from 'vitest';
import {
  ASSET_ORIGIN,
  HOST_BINARY,
  callHostFromTest,
  hostTestsRun,
  startDisplay,
  startHost,
  waitForBoard,
  type DevToolsPage,
  type HostSession,
  type VirtualDisplay,
} from './host-session';

const available = hostTestsRun();
if (!available) console.warn(`host restart tests skipped: ${HOST_BINARY} does not exist (make host builds it)`);

describe.skipIf(!available)('the desktop host when the page renderer ends', () => {
  let display: VirtualDisplay | undefined;
  let host: HostSession | undefined;
  afterAll(async () => {
    if (host && host.child.exitCode === null) host.child.kill('SIGKILL');
    await display?.stop();
  });

  /** Ends the page's renderer and answers the page once it has started again. */
  async function endRenderer(page: DevToolsPage): Promise<DevToolsPage> {
    await page.send('Page.crash').catch(() => undefined);
    page.close();
    const again = await host!.page();
    await again.waitFor(
      `document.documentElement.dataset.engine === 'ready' && document.documentElement.dataset.board === 'ready'`,
      60_000,
    );
    return again;
  }

  /**
   * Ends the renderer, then ends the next document's renderer the moment it
   * shows up, before its board is shown. A fast machine may show the board
   * before the second end lands; that start counts as started, so the pair
   * is tried again from there.
   */
  async function endRendererTwiceBeforeStart(page: DevToolsPage): Promise<DevToolsPage> {
    for (let attempt = 0; attempt < 4; attempt++) {
      await page.send('Page.crash').catch(() => undefined);
      page.close();
      const early = await host!.page();
      await early.waitFor(`location.href.startsWith('${ASSET_ORIGIN}')`, 60_000);
      page = await endRenderer(early);
      if (await safeStart(page)) return page;
    }
    return page;
  }

  /** Whether the board started without the stored board (the page then tidies its own address). */
  const safeStart = (page: DevToolsPage) => page.evaluate<boolean>('window.quillexApp.safeStart');

  it('starts the board again, and without the stored board after two ends before it started', async () => {
    display = await startDisplay();
    host = await startHost({ display: display.display });
    let page = await host.page();
    await waitForBoard(page);

    // Once: the board starts as at launch, with its engine and the host; a shown board tells the host it started.
    page = await endRenderer(page);
    expect(await page.evaluate('location.href')).toBe(`${ASSET_ORIGIN}/index.html`);
    expect(await safeStart(page)).toBe(false);
    expect(await callHostFromTest<{ path: string }>(page, 'videos_folder')).toHaveProperty('path');
    expect(host.output()).not.toContain('URL scheme "quillex" is not supported');
    expect(host.output()).not.toContain('Whiteboard failed to start');

    // Twice in a row, the second time before the page said it started: the next start leaves the stored board aside.
    // A renderer that ended while the page loaded may leave the next document without the host's
    // scripts; the host then loads it again, so the board still starts with its engine and the host.
    page = await endRendererTwiceBeforeStart(page);
    expect(await safeStart(page)).toBe(true);
    expect(await page.evaluate('location.href')).toBe(`${ASSET_ORIGIN}/index.html`);
    expect(await callHostFromTest<{ path: string }>(page, 'videos_folder')).toHaveProperty('path');
    expect(host.output()).not.toContain('keeps starting without');

    // Started: a later end counts afresh.
    page = await endRenderer(page);
    expect(await safeStart(page)).toBe(false);
    // Four starts of the page, each with its engine and board: on a busy machine a minute is not enough.
  }, 240_000);
});
