// Version rules, the update check with and without the desktop host, and
// when the page registers its service worker. The host, the network, the
// button and the status line are small stand-ins; no DOM is needed.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

// The page's version comes from its meta element, read when the module loads.
const fake = vi.hoisted(() => {
  const meta = { content: '2.0.30' };
  vi.stubGlobal('document', {
    readyState: 'complete',
    querySelector: (selector: string) => (selector === 'meta[name="velmoran-whiteboard-version"]' ? meta : null),
  });
  return {
    hostPresent: false,
    calls: [] as { operation: string; args?: object }[],
    answers: {} as Record<string, (args?: object) => unknown>,
  };
});

vi.mock('../src/host/bridge', () => ({
  isHostRuntime: () => fake.hostPresent,
  callHost: async (operation: string, args?: object) => {
    fake.calls.push({ operation, args });
    const answer = fake.answers[operation];
    if (!answer) throw new Error(`unknown operation ${operation}`);
    return answer(args);
  },
  onHostEvent: () => () => {},
}));

import {
  APP_VERSION,
  ASSET_HOST_NAME,
  DESKTOP_UPDATE_MANIFEST_URL,
  WHITEBOARD_DOWNLOAD_PAGE,
  checkForUpdates,
  compareVersions,
  isValidManifestVersion,
  readAppVersion,
  registerServiceWorker,
} from '../src/host/updates';

const CONNECTION_TEXT = '无法连接更新服务器（当前版本 2.0.30），请检查网络或代理后重试。';
const INVALID_VERSION_TEXT = '已连接更新服务器，但版本信息无效；当前版本 2.0.30。';
const UNSAFE_ADDRESS_TEXT = '已连接更新服务器，但新版本下载地址不安全；当前版本 2.0.30。';
const INVALID_ADDRESS_TEXT = '已连接更新服务器，但新版本下载地址无效；当前版本 2.0.30。';

function makeButton() {
  return { disabled: false, textContent: '检查更新', dataset: {} as DOMStringMap };
}
const makeStatusLine = () => ({ textContent: '' });
const app = {};

let errors: unknown[][];
let openTab: ReturnType<typeof vi.fn>;

beforeEach(() => {
  fake.hostPresent = false;
  fake.calls = [];
  fake.answers = {};
  errors = [];
  vi.spyOn(console, 'error').mockImplementation((...args: unknown[]) => void errors.push(args));
  openTab = vi.fn();
  vi.stubGlobal('window', { location: { href: 'https://board.quillex.test/app/' }, open: openTab });
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
  // unstubAllGlobals also takes the document away; the checks only need it at load.
});

describe('the page version', () => {
  test('is read from the meta element', () => {
    expect(APP_VERSION).toBe('2.0.30');
  });

  test('is empty where there is no page', () => {
    expect(readAppVersion(undefined)).toBe('');
    expect(readAppVersion({ querySelector: () => null })).toBe('');
  });
});

describe('compareVersions', () => {
  test.each([
    ['2.0.30', '2.0.28', 1],
    ['2.0.28', '2.0.30', -1],
    ['2.0.30', '2.0.30', 0],
    ['v2.1', '2.1.0', 0],
    ['V2.1', '2.1.0', 0],
    ['v2.1', '2.0.30', 1],
    ['2.0.30.0', '2.0.30', 0],
    ['2.0', '2.0.30', -1],
    ['2.10', '2.9', 1],
    ['  2.0.30\n', '2.0.30', 0],
    ['2.+1', '2.1', 0],
    ['2.-1', '2.0', -1],
    ['2. 3', '2.3', 0],
    ['2.3abc', '2.3', 0],
    ['2.x.5', '2.0.5', 0],
    ['2..1', '2.0.1', 0],
    ['vv2', '0', 0],
    ['', '0.0', 0],
    [2.1, '2.1.0', 0],
  ] as [unknown, unknown, number][])('%j against %j', (a, b, sign) => {
    expect(Math.sign(compareVersions(a, b))).toBe(sign);
    expect(Math.sign(compareVersions(b, a))).toBe(sign === 0 ? 0 : -sign);
  });

  test('answers the first difference', () => {
    expect(compareVersions('2.0.30', '2.0.28')).toBe(2);
    expect(compareVersions('1.9', '3')).toBe(-2);
  });
});

describe('isValidManifestVersion', () => {
  test.each([
    ['2.0.30', true],
    ['v2.1', true],
    ['2.1', true],
    ['2.0.30.1', true],
    ['2.0.30.1.5', false],
    ['2.0.30-beta', false],
    ['2', false],
    ['V2.1', false],
    ['v', false],
    ['2.1.', false],
    ['.2.1', false],
    ['2,1', false],
    ['２.１', false],
    ['', false],
  ])('%j is %s', (text, valid) => {
    expect(isValidManifestVersion(text)).toBe(valid);
  });
});

/** Runs one click and returns what the user sees. */
async function click(button = makeButton(), statusLine = makeStatusLine()) {
  await checkForUpdates(app, button, statusLine);
  return { button, statusLine, status: statusLine.textContent };
}

describe('checkForUpdates inside the desktop host', () => {
  beforeEach(() => {
    fake.hostPresent = true;
    vi.stubGlobal('fetch', () => Promise.reject(new Error('the host fetches the manifest')));
  });
  const manifest = (value: unknown) => {
    fake.answers.fetch_update_manifest = () => value;
  };

  test('a newer version turns the button into the download', async () => {
    manifest({ version: '2.1.0', package: { url: 'https://dl.quillex.test/Velmoran-2.1.0.exe' }, notes: 'ignored' });
    const { status, button } = await click();
    expect(status).toBe('发现新版本 2.1.0');
    expect(button.textContent).toBe('下载更新');
    expect(button.dataset.downloadUrl).toBe('https://dl.quillex.test/Velmoran-2.1.0.exe');
    expect(button.disabled).toBe(false);
    expect(fake.calls.map((call) => call.operation)).toEqual(['fetch_update_manifest']);
  });

  test('the button is disabled and says so while the check runs', async () => {
    let answer!: (value: unknown) => void;
    fake.answers.fetch_update_manifest = () => new Promise((resolve) => (answer = resolve));
    const button = makeButton();
    const statusLine = makeStatusLine();
    const running = checkForUpdates(app, button, statusLine);
    expect(button.disabled).toBe(true);
    expect(statusLine.textContent).toBe('正在检查更新…');
    answer({ version: '2.0.30' });
    await running;
    expect(button.disabled).toBe(false);
    expect(statusLine.textContent).toBe('已是最新版本 2.0.30');
  });

  test.each(['2.0.30', '2.0.30.0', '2.0', 'v2.0.29'])('%s is not newer', async (version) => {
    manifest({ version, package: { url: 'https://dl.quillex.test/x.exe' } });
    const { status, button } = await click();
    expect(status).toBe('已是最新版本 2.0.30');
    expect(button.textContent).toBe('检查更新');
    expect(button.dataset.downloadUrl).toBeUndefined();
  });

  test('v2.1 is newer, and the version is shown as written (trimmed)', async () => {
    manifest({ version: '  v2.1 ', downloadUrl: 'https://dl.quillex.test/setup.exe' });
    expect((await click()).status).toBe('发现新版本 v2.1');
  });

  test.each([
    ['2.0.30-beta', { version: '2.0.30-beta' }],
    ['2', { version: '2' }],
    ['V2.1', { version: 'V2.1' }],
    ['no version', { package: { url: 'https://dl.quillex.test/x.exe' } }],
    ['a null manifest', null],
    ['an array', ['2.1.0']],
    ['a number', 2.1],
  ])('%s is an invalid version', async (_label, value) => {
    manifest(value);
    const { status, button } = await click();
    expect(status).toBe(INVALID_VERSION_TEXT);
    expect(button.dataset.downloadUrl).toBeUndefined();
  });

  test('the download address: package.url, else downloadUrl, else the download page', async () => {
    manifest({ version: '2.1', package: { url: '' }, downloadUrl: 'https://dl.quillex.test/direct.exe' });
    expect((await click()).button.dataset.downloadUrl).toBe('https://dl.quillex.test/direct.exe');
    manifest({ version: '2.1', package: {} });
    expect((await click()).button.dataset.downloadUrl).toBe(WHITEBOARD_DOWNLOAD_PAGE);
    manifest({ version: '2.1', package: 'https://not-an-object.test/' });
    expect((await click()).button.dataset.downloadUrl).toBe(WHITEBOARD_DOWNLOAD_PAGE);
  });

  test('a relative package.url resolves against the page and must then be https', async () => {
    manifest({ version: '2.1', package: { url: '../downloads/setup.exe' } });
    expect((await click()).button.dataset.downloadUrl).toBe('https://board.quillex.test/downloads/setup.exe');

    vi.stubGlobal('window', { location: { href: 'http://127.0.0.1:4173/' }, open: openTab });
    const { status, button } = await click();
    expect(status).toBe(UNSAFE_ADDRESS_TEXT);
    expect(button.textContent).toBe('检查更新');
    expect(button.dataset.downloadUrl).toBeUndefined();
  });

  test.each(['http://dl.quillex.test/setup.exe', 'ftp://dl.quillex.test/setup.exe', 'javascript:alert(1)'])(
    '%s is not safe',
    async (url) => {
      manifest({ version: '2.1', package: { url } });
      const { status, button } = await click();
      expect(status).toBe(UNSAFE_ADDRESS_TEXT);
      expect(button.textContent).toBe('检查更新');
      expect(button.dataset.downloadUrl).toBeUndefined();
    },
  );

  test('an address that does not parse', async () => {
    manifest({ version: '2.1', package: { url: 'https://[broken' } });
    const { status, button } = await click();
    expect(status).toBe(INVALID_ADDRESS_TEXT);
    expect(button.textContent).toBe('检查更新');
    expect(button.dataset.downloadUrl).toBeUndefined();
  });

  test('the host failing with HTTP 404 shows the server text', async () => {
    fake.answers.fetch_update_manifest = () => {
      throw new Error('HTTP 404');
    };
    const { status, button } = await click();
    expect(status).toBe('更新服务器响应异常（HTTP 404），当前版本 2.0.30；请稍后重试。');
    expect(button.disabled).toBe(false);
    expect(errors[0][0]).toBe('Unable to check for updates');
  });

  test.each([
    'NETWORK Host updates.quillex.cn not found',
    '读取更新信息失败：Connection closed',
    '更新信息格式错误：unexpected end of input',
    'HTTPS is required',
    'HTTP',
  ])('the host failing with %j shows the connection text', async (message) => {
    fake.answers.fetch_update_manifest = () => {
      throw new Error(message);
    };
    expect((await click()).status).toBe(CONNECTION_TEXT);
    expect(errors[0][0]).toBe('Unable to check for updates');
  });

  test('the second click opens the download through the host', async () => {
    manifest({ version: '2.1.0', package: { url: 'https://dl.quillex.test/setup.exe' } });
    fake.answers.open_address = () => ({});
    const { button, statusLine } = await click();
    await checkForUpdates(app, button, statusLine);
    expect(fake.calls.at(-1)).toEqual({ operation: 'open_address', args: { path: 'https://dl.quillex.test/setup.exe' } });
    expect(statusLine.textContent).toBe('已在默认浏览器打开安装包下载页；下载完成后运行安装程序。');
    expect(fake.calls.filter((call) => call.operation === 'fetch_update_manifest')).toHaveLength(1);
    expect(openTab).not.toHaveBeenCalled();
  });

  test('a refused download address points to the web site', async () => {
    fake.answers.open_address = () => {
      throw new Error('address refused');
    };
    const button = makeButton();
    button.dataset.downloadUrl = 'https://dl.quillex.test/setup.exe';
    const { status } = await click(button);
    expect(status).toBe('无法打开下载地址，请前往官网白板页面下载更新。');
    expect(errors[0][0]).toBe('Unable to open update download');
  });
});

describe('checkForUpdates in a browser', () => {
  let fetchMock: ReturnType<typeof vi.fn>;
  const respond = (body: string, status = 200) => {
    fetchMock = vi.fn(async () => new Response(body, { status }));
    vi.stubGlobal('fetch', fetchMock);
  };

  test('asks the update address fresh, past every cache', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(1_765_000_000_123);
    respond('{"version":"2.0.30"}');
    await click();
    expect(fetchMock).toHaveBeenCalledWith(`${DESKTOP_UPDATE_MANIFEST_URL}?t=1765000000123`, { cache: 'no-store' });
    expect(DESKTOP_UPDATE_MANIFEST_URL).toMatch(/^https:\/\/[^/]+\/updates\/whiteboard\/windows\/stable\/latest\.json$/);
    expect(fake.calls).toEqual([]);
  });

  test('a newer version offers the download', async () => {
    respond(JSON.stringify({ version: '2.0.31', package: { url: 'https://dl.quillex.test/setup.exe' } }));
    const { status, button } = await click();
    expect(status).toBe('发现新版本 2.0.31');
    expect(button.textContent).toBe('下载更新');
    expect(button.dataset.downloadUrl).toBe('https://dl.quillex.test/setup.exe');
    expect(button.disabled).toBe(false);
  });

  test('the current version is the newest', async () => {
    respond('{"version":"v2.0.30"}');
    expect((await click()).status).toBe('已是最新版本 2.0.30');
  });

  test.each([404, 500, 503])('a response with status %i', async (code) => {
    respond('not here', code);
    const { status, button } = await click();
    expect(status).toBe(`更新服务器响应异常（HTTP ${code}），当前版本 2.0.30；请稍后重试。`);
    expect(button.disabled).toBe(false);
    expect(errors).toEqual([]);
  });

  test('a body that is not JSON', async () => {
    respond('<html>captive portal</html>');
    const { status, button } = await click();
    expect(status).toBe('已连接更新服务器，但更新信息无法读取；当前版本 2.0.30。');
    expect(button.disabled).toBe(false);
    expect(errors[0][0]).toBe('Update manifest is not valid JSON');
  });

  test('an invalid version', async () => {
    respond('{"version":"2.0.30-beta"}');
    expect((await click()).status).toBe(INVALID_VERSION_TEXT);
  });

  test('no connection', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => Promise.reject(new TypeError('Failed to fetch'))));
    const { status, button } = await click();
    expect(status).toBe(CONNECTION_TEXT);
    expect(button.disabled).toBe(false);
    expect(errors[0][0]).toBe('Unable to check for updates');
  });

  test('an http download address is refused', async () => {
    respond('{"version":"2.1","downloadUrl":"http://dl.quillex.test/setup.exe"}');
    expect((await click()).status).toBe(UNSAFE_ADDRESS_TEXT);
  });

  test('the second click opens a new tab without opener and leaves the status line', async () => {
    respond('{"version":"2.1","package":{"url":"https://dl.quillex.test/setup.exe"}}');
    const { button, statusLine } = await click();
    fetchMock.mockClear();
    await checkForUpdates(app, button, statusLine);
    expect(openTab).toHaveBeenCalledWith('https://dl.quillex.test/setup.exe', '_blank', 'noopener,noreferrer');
    expect(statusLine.textContent).toBe('发现新版本 2.1');
    expect(fetchMock).not.toHaveBeenCalled();
  });

  test('a tab that cannot open', async () => {
    openTab.mockImplementation(() => {
      throw new Error('blocked');
    });
    const button = makeButton();
    button.dataset.downloadUrl = 'https://dl.quillex.test/setup.exe';
    expect((await click(button)).status).toBe('无法打开下载地址，请前往官网白板页面下载更新。');
    expect(errors[0][0]).toBe('Unable to open update download');
  });

  test('the app may answer host detection itself', async () => {
    fake.hostPresent = true;
    respond('{"version":"2.0.30"}');
    await checkForUpdates({ isHostRuntime: () => false }, makeButton(), makeStatusLine());
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(fake.calls).toEqual([]);
  });
});

describe('registerServiceWorker', () => {
  let register: ReturnType<typeof vi.fn>;
  let update: ReturnType<typeof vi.fn>;
  let loadListeners: (() => void)[];

  function page(options: { protocol?: string; hostname?: string; readyState?: string; serviceWorker?: boolean } = {}) {
    update = vi.fn(async () => undefined);
    register = vi.fn(async () => ({ update }));
    loadListeners = [];
    vi.stubEnv('DEV', false);
    vi.stubGlobal('location', { protocol: options.protocol ?? 'https:', hostname: options.hostname ?? 'board.quillex.test' });
    vi.stubGlobal('navigator', options.serviceWorker === false ? {} : { serviceWorker: { register } });
    vi.stubGlobal('document', { readyState: options.readyState ?? 'complete' });
    vi.stubGlobal('window', {
      addEventListener: (type: string, listener: () => void) => type === 'load' && loadListeners.push(listener),
    });
  }
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

  test('registers the worker without the HTTP cache, then asks it to update', async () => {
    page();
    registerServiceWorker();
    await settle();
    expect(register).toHaveBeenCalledWith('/service-worker.js?v=79', { updateViaCache: 'none' });
    expect(update).toHaveBeenCalledTimes(1);
  });

  test('waits for the load event', async () => {
    page({ readyState: 'interactive' });
    registerServiceWorker();
    expect(register).not.toHaveBeenCalled();
    loadListeners.forEach((listener) => listener());
    await settle();
    expect(register).toHaveBeenCalledTimes(1);
  });

  test('ignores a failing registration', async () => {
    page();
    register.mockImplementation(async () => Promise.reject(new Error('SecurityError')));
    registerServiceWorker();
    await settle();
    expect(update).not.toHaveBeenCalled();
  });

  test.each([
    ['inside the desktop host', {}, true],
    ['on the asset host name', { hostname: ASSET_HOST_NAME }, false],
    ['from a file', { protocol: 'file:' }, false],
    ['without service worker support', { serviceWorker: false }, false],
  ])('registers nothing %s', async (_label, options, host) => {
    page(options);
    fake.hostPresent = host;
    registerServiceWorker();
    loadListeners.forEach((listener) => listener());
    await settle();
    expect(register).not.toHaveBeenCalled();
  });

  test('registers nothing on the development server', async () => {
    page();
    vi.stubEnv('DEV', true);
    registerServiceWorker();
    await settle();
    expect(register).not.toHaveBeenCalled();
  });
});
