// Headless Debian Chromium driven by playwright-core, and the page served
// by a real Vite server (the built page, or the sources for module tests).
import { chromium, type Browser } from 'playwright-core';
import { createServer, preview, type PreviewServer, type ViteDevServer } from 'vite';
import { fileURLToPath } from 'node:url';

const UI_ROOT = fileURLToPath(new URL('..', import.meta.url));

export async function launchChromium(extraArgs: readonly string[] = []): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-quic', ...extraArgs,
    ],
  });
}

/** Chromium's own test camera (a moving pattern) and microphone (a beep), granted without asking. */
export const FAKE_MEDIA_ARGS = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream'] as const;

/** Serves ui/dist (what `make` built) on a free port. */
export async function serveBuiltPage(): Promise<{ url: string; close(): Promise<void> }> {
  const server: PreviewServer = await preview({ root: UI_ROOT, logLevel: 'error', preview: { host: '127.0.0.1', port: 0 } });
  const url = server.resolvedUrls?.local[0];
  if (!url) throw new Error('preview server has no address');
  return { url, close: () => new Promise<void>((done) => server.httpServer.close(() => done())) };
}

/** Serves the page sources through Vite, so a test can import any module. */
export async function serveSources(): Promise<{ url: string; close(): Promise<void> }> {
  const server: ViteDevServer = await createServer({
    root: UI_ROOT, logLevel: 'error', server: { host: '127.0.0.1', port: 0, hmr: false },
  });
  await server.listen();
  const url = server.resolvedUrls?.local[0];
  if (!url) throw new Error('dev server has no address');
  return { url, close: () => server.close() };
}
