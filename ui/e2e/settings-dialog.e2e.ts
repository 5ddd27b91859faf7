// The settings dialog in a browser: opened from the rail by mouse or pen, the
// recording quality kept in the preferences, the two folder rows and their
// "选择目录" buttons, closing by backdrop and Escape, and the update check
// against an update server the test answers for.
import type { BrowserContext, Page, Route } from 'playwright-core';
import { afterEach, describe, expect, test } from 'vitest';
import { captureToasts, toasts, useBoardSession, type Board } from './board-session';

const MANIFEST_REQUEST = /^https:\/\/[^/]+\/updates\/whiteboard\/windows\/stable\/latest\.json\?t=\d+$/;
const CORS = { 'access-control-allow-origin': '*' };
const BROWSER_DOWNLOADS = '浏览器下载目录（由浏览器设置）';

const session = useBoardSession();
const contexts: BrowserContext[] = [];
afterEach(async () => {
  await Promise.all(contexts.splice(0).map((context) => context.close()));
});

/** A board whose context lets no service worker stand between the page and the routes. */
async function openBoard(): Promise<Board> {
  const context = await session.browser().newContext({ viewport: { width: 1440, height: 900 }, serviceWorkers: 'block' });
  contexts.push(context);
  const board = await session.openBoard(undefined, { context });
  await captureToasts(board.page);
  return board;
}

const isOpen = (page: Page) => page.evaluate(() => (document.getElementById('settingsDialog') as HTMLDialogElement).open);
const isModal = (page: Page) => page.evaluate(() => document.getElementById('settingsDialog')!.matches(':modal'));
const status = (page: Page) => page.textContent('#updateStatus');

async function centreOf(page: Page, selector: string) {
  const box = (await page.locator(selector).boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Opens the dialog with a real tap on the rail's "设置". */
async function openSettings(board: Board, pointerType: 'mouse' | 'pen' = 'mouse'): Promise<void> {
  await board.input.stroke([await centreOf(board.page, '#settingsBtn')], { pointerType });
  await expect.poll(() => isOpen(board.page)).toBe(true);
}

describe('opening and closing', () => {
  test.each(['mouse', 'pen'] as const)('a %s tap on the rail opens it modally with the current version', async (pointerType) => {
    const board = await openBoard();
    const { page } = board;
    // The top bar keeps only the board's own actions; updates live in the settings.
    expect(await page.locator('.top-actions button:visible').allTextContents().then((texts) => texts.map((t) => t.trim()))).toEqual([
      '全屏', '新建', '导出',
    ]);
    expect(await page.locator('#updateMenuBtn, #updatePopover').count()).toBe(0);

    await openSettings(board, pointerType);
    expect(await isModal(page)).toBe(true);
    expect(await status(page)).toBe('当前版本 2.0.30');
    expect(await page.textContent('#checkUpdateBtn')).toBe('检查更新');
    // The first section is the update check, as the dialog's note says.
    expect(await page.locator('#settingsDialog .settings-section').first().locator('#checkUpdateBtn').count()).toBe(1);
    expect(await page.textContent('#settingsDialog .dialog-note')).toBe('管理白板应用与 Windows 版更新。');

    await page.keyboard.press('Escape');
    await expect.poll(() => isOpen(page)).toBe(false);
  });

  test("a click on the dialog's padding keeps it open, one on the backdrop closes it", async () => {
    const board = await openBoard();
    const { page } = board;
    await openSettings(board);
    const box = (await page.locator('#settingsDialog').boundingBox())!;
    await page.mouse.click(box.x + 6, box.y + 6);
    await page.mouse.click(box.x + box.width / 2, box.y + box.height - 6);
    expect(await isOpen(page)).toBe(true);
    await page.mouse.click(box.x + box.width + 20, box.y + box.height / 2);
    expect(await isOpen(page)).toBe(false);
  });
});

describe('recording and folders', () => {
  test('the quality chosen is kept in the preferences and shown again after a reload', async () => {
    const board = await openBoard();
    const { page } = board;
    await openSettings(board);
    expect(await page.textContent('#recordingQualityDetails')).toBe('标准模式 · 1080p · 30 FPS · 视频 1000 Kbps · 音频 128 Kbps');
    await page.selectOption('#recordingQualitySelect', 'hd');
    expect(await page.textContent('#recordingQualityDetails')).toBe('高清模式 · 1080p · 30 FPS · 视频 8000 Kbps · 音频 128 Kbps');
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('quillex-preferences-v1')!) as { recordingQuality: unknown });
    expect(stored.recordingQuality).toBe('hd');

    await page.reload();
    await page.waitForSelector('html[data-board="ready"]');
    await openSettings(board);
    expect(await page.inputValue('#recordingQualitySelect')).toBe('hd');
    expect(await page.textContent('#recordingQualityDetails')).toBe('高清模式 · 1080p · 30 FPS · 视频 8000 Kbps · 音频 128 Kbps');
  });

  // What the browser's folder picker does, played by a stand-in: missing, the user cancels, or it grants a folder.
  test.each([
    {
      picker: 'missing',
      install: () => {
        delete (window as { showDirectoryPicker?: unknown }).showDirectoryPicker;
      },
      label: BROWSER_DOWNLOADS,
      messages: ['当前浏览器不支持选择保存目录，将使用默认下载位置'],
    },
    {
      picker: 'cancelled',
      install: () => {
        const picker = window as { showDirectoryPicker?: unknown; pickerAsked?: boolean };
        picker.showDirectoryPicker = () => {
          picker.pickerAsked = true;
          return Promise.reject(new DOMException('The user aborted a request.', 'AbortError'));
        };
      },
      label: BROWSER_DOWNLOADS,
      messages: [],
    },
    {
      picker: 'granting',
      // The browser's own private folder stands in for the one the user would pick.
      install: () => {
        (window as { showDirectoryPicker?: unknown }).showDirectoryPicker = async () =>
          (await navigator.storage.getDirectory()).getDirectoryHandle('课堂录像', { create: true });
      },
      label: '课堂录像（本次会话）',
      messages: ['已设置录制视频保存目录（本次会话）'],
    },
  ])('"选择目录" with the folder picker $picker', async ({ picker, install, label, messages }) => {
    const board = await openBoard();
    const { page } = board;
    await openSettings(board);
    await expect.poll(() => page.textContent('#recordingPathStatus')).toBe(BROWSER_DOWNLOADS);
    expect(await page.textContent('#exportPathStatus')).toBe(BROWSER_DOWNLOADS);

    await page.evaluate(install);
    await page.click('#chooseRecordingPathBtn');
    if (picker === 'cancelled') await expect.poll(() => page.evaluate(() => (window as { pickerAsked?: boolean }).pickerAsked)).toBe(true);
    await expect.poll(() => page.textContent('#recordingPathStatus')).toBe(label);
    await expect.poll(() => toasts(page)).toEqual(messages);
    // The other row is left as it was.
    expect(await page.textContent('#exportPathStatus')).toBe(BROWSER_DOWNLOADS);
  });
});

describe('update check', () => {
  const manifest = (body: unknown) => (route: Route) =>
    route.fulfill({ status: 200, headers: CORS, contentType: 'application/json', body: JSON.stringify(body) });

  /** A board with its dialog open, the update server answered by `answer`. */
  async function openUpdates(answer: (route: Route) => Promise<void>): Promise<Page> {
    const board = await openBoard();
    await board.page.route(MANIFEST_REQUEST, answer);
    await openSettings(board);
    return board.page;
  }

  test.each([
    {
      server: 'is unreachable',
      answer: (route: Route) => route.abort('internetdisconnected'),
      shown: '无法连接更新服务器（当前版本 2.0.30），请检查网络或代理后重试。',
    },
    {
      server: 'answers 404',
      answer: (route: Route) => route.fulfill({ status: 404, headers: CORS, body: 'not found' }),
      shown: '更新服务器响应异常（HTTP 404），当前版本 2.0.30；请稍后重试。',
    },
    {
      server: 'answers something that is not JSON',
      answer: (route: Route) => route.fulfill({ status: 200, headers: CORS, contentType: 'application/json', body: '{"version": "2.1.0"' }),
      shown: '已连接更新服务器，但更新信息无法读取；当前版本 2.0.30。',
    },
    { server: 'names an invalid version', answer: manifest({ version: '2.1.0-beta' }), shown: '已连接更新服务器，但版本信息无效；当前版本 2.0.30。' },
    { server: 'names this version', answer: manifest({ version: 'v2.0.30' }), shown: '已是最新版本 2.0.30' },
    {
      server: 'offers a newer version over plain http',
      answer: manifest({ version: '2.1.0', package: { url: 'http://dl.quillex.test/setup.exe' } }),
      shown: '已连接更新服务器，但新版本下载地址不安全；当前版本 2.0.30。',
    },
  ])('the server $server', async ({ answer, shown }) => {
    const page = await openUpdates(answer);
    await page.click('#checkUpdateBtn');
    await expect.poll(() => status(page)).toBe(shown);
    expect(await page.textContent('#checkUpdateBtn')).toBe('检查更新');
    expect(await page.isEnabled('#checkUpdateBtn')).toBe(true);
    expect(await page.evaluate(() => document.getElementById('checkUpdateBtn')!.dataset.downloadUrl ?? null)).toBeNull();
  });

  test('a newer version: the button opens its download in a new tab; reopening the dialog starts over', async () => {
    const download = 'https://dl.quillex.test/whiteboard/Velmoran-2.1.0-setup.exe';
    // The server answers only when the test lets it, to see a running check survive a reopening.
    let answerNow = () => {};
    const answered = new Promise<void>((done) => (answerNow = done));
    let requests = 0;
    const page = await openUpdates(async (route) => {
      requests++;
      if (requests === 1) await answered;
      await manifest({ version: '2.1.0', package: { url: download }, downloadUrl: 'https://elsewhere.test/' })(route);
    });
    await page.context().route(download, (route) => route.fulfill({ status: 200, contentType: 'text/html', body: 'download' }));

    await page.click('#checkUpdateBtn');
    await expect.poll(() => status(page)).toBe('正在检查更新…');
    expect(await page.isDisabled('#checkUpdateBtn')).toBe(true);
    await page.keyboard.press('Escape');
    await page.click('#settingsBtn');
    expect(await status(page)).toBe('正在检查更新…');
    answerNow();
    await expect.poll(() => status(page)).toBe('发现新版本 2.1.0');
    expect(await page.textContent('#checkUpdateBtn')).toBe('下载更新');

    const [tab] = await Promise.all([page.context().waitForEvent('page'), page.click('#checkUpdateBtn')]);
    await tab.waitForLoadState();
    expect(tab.url()).toBe(download);
    expect(await tab.evaluate(() => window.opener)).toBeNull();
    expect(await status(page)).toBe('发现新版本 2.1.0');
    expect(requests).toBe(1);

    await page.bringToFront();
    await page.keyboard.press('Escape');
    await expect.poll(() => isOpen(page)).toBe(false);
    await page.click('#settingsBtn');
    expect(await status(page)).toBe('当前版本 2.0.30');
    expect(await page.textContent('#checkUpdateBtn')).toBe('检查更新');
    // So the next click checks again instead of downloading.
    await page.click('#checkUpdateBtn');
    await expect.poll(() => status(page)).toBe('发现新版本 2.1.0');
    expect(requests).toBe(2);
  });
});
