// The built page as an ordinary web page: it installs its service worker and
// keeps its shell offline and serves its web manifest and icons. (The update
// check of the settings dialog is in settings-dialog.e2e.ts.)
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { PNG } from 'pngjs';
import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';
import { launchChromium, serveBuiltPage } from './browser';

const SHELL_CACHE = 'quillex-shell-v79';

let browser: Browser;
let server: { url: string; close(): Promise<void> };
const contexts: BrowserContext[] = [];

beforeAll(async () => {
  [browser, server] = await Promise.all([launchChromium(), serveBuiltPage()]);
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
});
afterEach(async () => {
  await Promise.all(contexts.splice(0).map((context) => context.close()));
});

async function openPage(options: { serviceWorkers?: 'allow' | 'block' } = {}): Promise<Page> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, serviceWorkers: options.serviceWorkers });
  contexts.push(context);
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForSelector('html[data-engine="ready"]');
  return page;
}

describe('service worker', () => {
  test('registers, controls the page after a reload and keeps the shell in its cache', async () => {
    const page = await openPage();
    const scope = await page.evaluate(async () => (await navigator.serviceWorker.ready).scope);
    expect(scope).toBe(new URL('/', server.url).href);

    await page.reload();
    await page.waitForSelector('html[data-engine="ready"]');
    const state = await page.evaluate(async () => {
      const cache = await caches.open('quillex-shell-v79');
      const keys = await cache.keys();
      return {
        controller: navigator.serviceWorker.controller?.scriptURL ?? null,
        caches: await caches.keys(),
        cached: keys.map((request) => new URL(request.url).pathname),
      };
    });
    expect(state.controller).toBe(new URL('/service-worker.js?v=79', server.url).href);
    expect(state.caches).toEqual([SHELL_CACHE]);
    expect(state.cached).toEqual(
      expect.arrayContaining(['/', '/index.html', '/manifest.json', '/icons/icon-192.png', '/icons/icon-512.png']),
    );
  });

  test('offline, the board opens from the cache', async () => {
    const page = await openPage();
    await page.evaluate(async () => navigator.serviceWorker.ready);
    // One visit under the worker's control stores the page's own assets.
    await page.reload();
    await page.waitForSelector('html[data-engine="ready"]');
    await page.context().setOffline(true);
    await page.reload();
    await page.waitForSelector('html[data-engine="ready"]');
    expect(await page.title()).toBe('Velmoran白板 · 高品质手写白板');
    // The network really is gone: what was never cached cannot load.
    expect(await page.evaluate(() => fetch('/never-cached.txt').then(() => 'loaded', () => 'failed'))).toBe('failed');
  });
});

describe('web manifest and page metas', () => {
  test('the manifest carries the app identity', async () => {
    const response = await fetch(new URL('/manifest.json', server.url));
    expect(response.ok).toBe(true);
    expect(await response.json()).toEqual({
      name: 'Velmoran白板 · 高品质手写白板',
      short_name: 'Velmoran',
      description: 'Velmoran为触控笔、数位板与移动设备提供高品质手写白板。',
      start_url: '/',
      scope: '/',
      display: 'standalone',
      orientation: 'any',
      background_color: '#f3f2ed',
      theme_color: '#f6f5f1',
      lang: 'zh-CN',
      categories: ['productivity', 'education', 'graphics'],
      icons: [
        { src: '/icons/icon-192.png', sizes: '192x192', type: 'image/png', purpose: 'any maskable' },
        { src: '/icons/icon-512.png', sizes: '512x512', type: 'image/png', purpose: 'any maskable' },
      ],
    });
  });

  test.each([192, 512])('the %i pixel icon is a PNG of that size', async (size) => {
    const response = await fetch(new URL(`/icons/icon-${size}.png`, server.url));
    expect(response.headers.get('content-type')).toBe('image/png');
    const png = PNG.sync.read(Buffer.from(await response.arrayBuffer()));
    expect([png.width, png.height]).toEqual([size, size]);
  });

  test('the page links the manifest and icon and carries its metas', async () => {
    const page = await openPage({ serviceWorkers: 'block' });
    const head = await page.evaluate(() => {
      const meta = (name: string) => document.querySelector<HTMLMetaElement>(`meta[name="${name}"]`)?.content;
      return {
        manifest: document.querySelector<HTMLLinkElement>('link[rel="manifest"]')?.href,
        icon: document.querySelector<HTMLLinkElement>('link[rel="icon"]')?.href,
        version: meta('velmoran-whiteboard-version'),
        oldVersion: meta('app-version'),
        viewport: meta('viewport'),
        description: meta('description'),
        theme: meta('theme-color'),
      };
    });
    expect(head).toEqual({
      manifest: new URL('/manifest.json', server.url).href,
      icon: new URL('/icons/icon-192.png', server.url).href,
      version: '2.0.30',
      oldVersion: undefined,
      viewport: 'width=device-width, initial-scale=1, viewport-fit=cover, user-scalable=no',
      description: 'Velmoran白板是一款为触控笔与数位板优化的高品质手写白板。',
      theme: '#f6f5f1',
    });
  });
});
