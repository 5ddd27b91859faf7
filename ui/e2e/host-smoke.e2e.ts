// The real desktop host under Xvfb: the page comes from the compiled-in
// assets on the asset origin, finds the bridge, and writes files through it.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import {
  ASSET_ORIGIN,
  HOST_BINARY,
  callHostFromTest,
  hostTestsRun,
  offerHostToTestModules,
  startDisplay,
  startHost,
  waitForBoard,
  type DevToolsPage,
  type HostSession,
  type VirtualDisplay,
} from './host-session';

const available = hostTestsRun();
if (!available) console.warn(`host smoke test skipped: ${HOST_BINARY} does not exist (make host builds it)`);

/** bridge.ts and file-writer.ts bundled for evaluation in the host's page as window.__quillexPageHost. */
async function pageHostModules(): Promise<string> {
  const entry = fileURLToPath(new URL('./host-page-entry.ts', import.meta.url));
  const result = await build({
    configFile: false,
    logLevel: 'silent',
    build: {
      write: false,
      minify: false,
      target: 'es2020',
      lib: { entry, formats: ['iife'], name: '__quillexPageHost', fileName: 'page-host' },
    },
  });
  const output = Array.isArray(result) ? result[0] : result;
  if (!('output' in output)) throw new Error('vite build gave no output');
  return output.output[0].code;
}

/** The same bytes as the page's generator below. */
function patternBytes(size: number, seed: number): Buffer {
  const bytes = Buffer.alloc(size);
  let state = seed >>> 0;
  for (let i = 0; i < size; i += 1) {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}
const PAGE_PATTERN = `function patternBytes(size, seed) {
  const bytes = new Uint8Array(size);
  let state = seed >>> 0;
  for (let i = 0; i < size; i += 1) {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}`;

describe.skipIf(!available)('desktop host', () => {
  let display: VirtualDisplay;
  let host: HostSession;
  let page: DevToolsPage;
  // The host writes only where the user chose: the test's folder is the user's Downloads folder.
  const home = mkdtempSync(join(tmpdir(), 'quillex-writes-'));
  const folder = join(home, 'downloads');
  mkdirSync(folder);
  mkdirSync(join(home, 'config'));
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${folder}"\n`);

  const write = (path: string, size: number, seed: number) =>
    page.evaluate<string>(`(async () => {
      ${PAGE_PATTERN}
      try {
        await window.__quillexPageHost.writeBytesToPath(${JSON.stringify(path)}, new Blob([patternBytes(${size}, ${seed})]));
        return 'ok';
      } catch (error) {
        return 'error: ' + error.message;
      }
    })()`);

  beforeAll(async () => {
    display = await startDisplay();
    host = await startHost({ display: display.display, env: { XDG_CONFIG_HOME: join(home, 'config') } });
    page = await host.page();
    await waitForBoard(page);
    await offerHostToTestModules(page);
    await page.evaluate(await pageHostModules());
  });

  afterAll(async () => {
    await host?.stop();
    await display?.stop();
    rmSync(home, { recursive: true, force: true });
    if (host) rmSync(host.profileDir, { recursive: true, force: true });
  });

  it('loads the board from the asset origin into the window', async () => {
    const targets = await host.targets();
    const board = targets.find((target) => target.type === 'page');
    expect(board?.url).toBe(`${ASSET_ORIGIN}/index.html`);
    expect(board?.title).toBe('Velmoran白板 · 高品质手写白板');
    expect(await page.evaluate('location.hostname')).toBe('app.quillex.local');
    expect(await page.evaluate('isSecureContext')).toBe(true);
    expect(await page.evaluate(`document.documentElement.dataset.engine`)).toBe('ready');
    // The web-view fills the window's 1440 × 900 inner area.
    expect(await page.evaluate('[innerWidth, innerHeight]')).toEqual([1440, 900]);
  });

  it('lets the page find the host, and takes it off the window', async () => {
    expect(await page.evaluate(`'__quillexHost' in window`)).toBe(false);
    expect(await page.evaluate('window.__quillexPageHost.isHostRuntime()')).toBe(true);
    // The page's own bridge module found it: the system folders came from the host.
    expect(await page.evaluate('window.quillexApp.defaultOutputPaths.export')).toBe(folder);
  });

  it('answers 404 for files the page does not have', async () => {
    expect(await page.evaluate(`fetch('/no-such-file.js').then((response) => response.status)`)).toBe(404);
    expect(await page.evaluate(`fetch('/engine.wasm').then((r) => r.headers.get('content-type'))`)).toBe(
      'application/wasm',
    );
  });

  it('writes a file through writeBytesToPath with the exact bytes', async () => {
    const path = join(folder, '录制 1.webm');
    expect(await write(path, 3 * 1024 * 1024 + 7, 1)).toBe('ok');
    expect(readFileSync(path).equals(patternBytes(3 * 1024 * 1024 + 7, 1))).toBe(true);
  });

  it('replaces an existing file, and a failed write leaves it untouched', async () => {
    const path = join(folder, 'export.png');
    writeFileSync(path, 'old contents');
    expect(await write(path, 1000, 2)).toBe('ok');
    expect(readFileSync(path).equals(patternBytes(1000, 2))).toBe(true);

    expect(await write(join(folder, 'missing-folder', 'a.png'), 10, 3)).toMatch(/^error: 文件夹不存在/);
    mkdirSync(join(folder, 'a-folder'));
    expect(await write(join(folder, 'a-folder'), 10, 3)).toMatch(/^error: .*是一个文件夹/);
    expect(existsSync(join(folder, 'missing-folder'))).toBe(false);
    expect(readFileSync(path).equals(patternBytes(1000, 2))).toBe(true);
  });

  it('refuses wrong arguments and unknown operations with error texts', async () => {
    const failure = (call: string) =>
      page.evaluate<string>(`window.__quillexPageHost.callHost(${call}).then(() => 'resolved', (error) => error.message)`);
    expect(await failure(`'no_such_operation'`)).toBe('unknown host operation: no_such_operation');
    expect(await failure(`'message_box', { text: 42 }`)).toBe('argument "text" must be a string');
    expect(await failure(`'message_box', { text: 'x', kind: 'loud' }`)).toMatch(/^argument "kind" must be one of/);
    expect(await failure(`'write_file_begin', { path: 'relative.webm' }`)).toMatch(/must be absolute/);
    expect(await failure(`'open_address', { path: 'file:///etc/passwd' }`)).toMatch(/^refused to open/);
    expect(await failure(`'open_address', { path: 'javascript:alert(1)' }`)).toMatch(/^refused to open/);
    expect(await callHostFromTest(page, 'message_box', 'text').catch((e: Error) => e.message)).toBe(
      'the arguments of message_box must be an object',
    );
  });

  it('answers the user folders', async () => {
    const videos = await page.evaluate<{ path: string }>(`window.__quillexPageHost.callHost('videos_folder')`);
    const downloads = await page.evaluate<{ path: string }>(`window.__quillexPageHost.callHost('downloads_folder')`);
    expect(typeof videos.path).toBe('string');
    expect(typeof downloads.path).toBe('string');
  });

  it('takes uploads only from the asset origin and with a valid ticket', async () => {
    const { url } = await page.evaluate<{ url: string }>(
      `window.__quillexPageHost.callHost('write_file_begin', { path: ${JSON.stringify(join(folder, 'x.bin'))} })`,
    );
    const foreign = await fetch(url, { method: 'PUT', body: 'x', headers: { Origin: 'https://evil.example' } });
    expect(foreign.status).toBe(403);
    const guessed = await fetch(url.replace(/[0-9a-f]{32}$/, '0'.repeat(32)), {
      method: 'PUT',
      body: 'x',
      headers: { Origin: ASSET_ORIGIN },
    });
    expect(guessed.status).toBe(403);
    expect(existsSync(join(folder, 'x.bin'))).toBe(false);
  });
});

describe.skipIf(!available)('desktop host on a small screen', () => {
  it('opens a window that fits the screen instead of running off it', async () => {
    const display = await startDisplay('1280x720');
    const host = await startHost({ display: display.display });
    try {
      const page = await host.page();
      await waitForBoard(page);
      const [width, height] = await page.evaluate<[number, number]>('[innerWidth, innerHeight]');
      expect(width).toBeLessThanOrEqual(1280);
      expect(height).toBeLessThanOrEqual(720);
      expect(width).toBeGreaterThan(1000);
    } finally {
      await host.stop();
      await display.stop();
    }
  });
});
