// The settings dialog in the desktop host: the encoder section with what the
// machine has, the system folders of the user's home, and the update check
// against a local HTTPS update server whose certificate the host is told to
// trust (QUILLEX_UPDATE_CA_FILE; servers stay verified). The download opens through
// the system's URL opener, played by a stand-in xdg-open that notes its address.
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer, type Server } from 'node:https';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { HOST_BINARY, captureToasts, clickElement, hostTestsRun, type DevToolsPage } from './host-session';
import { useHostBoard } from './host-board';

const available = hostTestsRun();
if (!available) console.warn(`host settings tests skipped: ${HOST_BINARY} does not exist (make host builds it)`);

const TLS_DIR = fileURLToPath(new URL('../../host/commands/tests/tls/', import.meta.url));
const MANIFEST_PATH = '/updates/whiteboard/windows/stable/latest.json';

describe.skipIf(!available)('the settings dialog in the desktop host', () => {
  const home = mkdtempSync(join(tmpdir(), 'quillex-host-settings-'));
  const bin = join(home, 'bin');
  const opened = join(home, 'opened.txt');
  mkdirSync(bin);
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${opened}'\n`);
  chmodSync(join(bin, 'xdg-open'), 0o755);

  // What the update server answers next, and the requests it saw.
  let answer = { status: 200, body: '{}' };
  const requests: { path: string; accept: string }[] = [];
  let server: Server;

  const env: Record<string, string> = {
    HOME: home,
    XDG_CONFIG_HOME: join(home, '.config'),
    QUILLEX_UPDATE_CA_FILE: join(TLS_DIR, 'server.pem'),
    PATH: `${bin}:${process.env.PATH ?? '/usr/bin:/bin'}`,
  };
  const hostBoard = useHostBoard({ env });
  let page: DevToolsPage;

  beforeAll(async () => {
    server = createServer({ key: readFileSync(join(TLS_DIR, 'server.key')), cert: readFileSync(join(TLS_DIR, 'server.pem')) }, (request, response) => {
      requests.push({ path: request.url ?? '', accept: request.headers.accept ?? '' });
      response.writeHead(answer.status, { 'content-type': 'application/json' });
      response.end(answer.body);
    });
    await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
    env.QUILLEX_UPDATE_ORIGIN = `https://127.0.0.1:${(server.address() as AddressInfo).port}`;
    page = await hostBoard.open();
    await captureToasts(page);
  });
  afterAll(async () => {
    await new Promise((done) => server?.close(done));
    rmSync(home, { recursive: true, force: true });
  });

  const text = (id: string) => page.evaluate<string>(`document.getElementById(${JSON.stringify(id)}).textContent`);
  const waitForText = (id: string, expected: string, timeoutMs = 20_000) =>
    page.waitFor(`document.getElementById(${JSON.stringify(id)}).textContent === ${JSON.stringify(expected)}`, timeoutMs).catch(async (error) => {
      throw new Error(`${String(error)}; #${id} shows ${JSON.stringify(await text(id))}`);
    });
  const dialogOpen = () => page.evaluate<boolean>(`document.getElementById('settingsDialog').open`);

  async function openSettings(): Promise<void> {
    if (await dialogOpen()) await page.evaluate(`document.getElementById('settingsDialog').close()`);
    await clickElement(page, 'settingsBtn');
    await page.waitFor(`document.getElementById('settingsDialog').open`);
  }

  it('shows the encoder section with what the machine has and the folders of the home', async () => {
    await openSettings();
    expect(await text('updateStatus')).toBe('当前版本 2.0.30');
    await page.waitFor(`!document.getElementById('hardwareEncodingSettings').hidden`);
    await page.waitFor(`window.quillexApp.hardwareEncoderStatus.available !== null`, 20_000);
    // This machine's drivers offer no hardware H.264 encoder.
    expect(await page.evaluate('window.quillexApp.hardwareEncoderStatus')).toEqual({
      available: false, encoders: [], message: '未检测到 Windows H.264 硬件编码器',
    });
    expect(await text('hardwareEncodingStatus')).toBe('未检测到 Windows H.264 硬件编码器');
    // Without the user's XDG folder settings the system folders are the home's own.
    await waitForText('recordingPathStatus', `${join(home, 'Videos')}（系统默认）`);
    expect(await text('exportPathStatus')).toBe(`${join(home, 'Downloads')}（系统默认）`);

    await page.evaluate(`(() => {
      window.__toasts.length = 0;
      const select = document.getElementById('hardwareEncoderSelect');
      select.value = 'software';
      select.dispatchEvent(new Event('change'));
    })()`);
    expect(await page.evaluate('window.__toasts')).toEqual(['编码方式：WebView2 软件编码']);
    expect(await text('hardwareEncodingStatus')).toBe('首选：WebView2 软件编码');
    expect(await page.evaluate(`JSON.parse(localStorage.getItem('quillex-preferences-v1')).hardwareEncoderPreference`)).toBe('software');
  });

  it('a 404 from the update server shows its status', async () => {
    answer = { status: 404, body: '{"error":"not found"}' };
    await openSettings();
    await clickElement(page, 'checkUpdateBtn');
    await waitForText('updateStatus', '更新服务器响应异常（HTTP 404），当前版本 2.0.30；请稍后重试。');
    expect(await text('checkUpdateBtn')).toBe('检查更新');
    expect(requests.at(-1)).toEqual({ path: MANIFEST_PATH, accept: 'application/json' });
  });

  it('a newer version is offered, and its download opens in the default browser', async () => {
    const download = 'https://dl.quillex.test/whiteboard/Velmoran-2.1.0-setup.exe';
    answer = { status: 200, body: JSON.stringify({ version: '2.1.0', package: { url: download } }) };
    await openSettings();
    expect(await text('updateStatus')).toBe('当前版本 2.0.30');
    await clickElement(page, 'checkUpdateBtn');
    await waitForText('updateStatus', '发现新版本 2.1.0');
    expect(await text('checkUpdateBtn')).toBe('下载更新');

    await clickElement(page, 'checkUpdateBtn');
    await waitForText('updateStatus', '已在默认浏览器打开安装包下载页；下载完成后运行安装程序。');
    await expect.poll(() => (existsSync(opened) ? readFileSync(opened, 'utf8') : '')).toBe(`${download}\n`);

    // Reopened, the dialog checks again rather than downloading.
    await openSettings();
    expect(await text('updateStatus')).toBe('当前版本 2.0.30');
    expect(await text('checkUpdateBtn')).toBe('检查更新');
  });
});
