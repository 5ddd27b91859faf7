// The ink engine in a real browser: the built page loads engine.wasm, and a
// page module importing engine.ts draws the same bytes as the native engine.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { launchChromium, serveBuiltPage, serveSources } from './browser';

const golden = (name: string) =>
  JSON.parse(readFileSync(fileURLToPath(new URL(`../../engine/tests/golden/${name}`, import.meta.url)), 'utf8'));

let browser: Browser;
beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
});

test('the built page loads the engine', async () => {
  const server = await serveBuiltPage();
  try {
    const page = await browser.newPage();
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
    const wasm = page.waitForResponse((response) => response.url().endsWith('/engine.wasm'));
    await page.goto(server.url);
    expect((await wasm).headers()['content-type']).toBe('application/wasm');
    await page.waitForSelector('html[data-engine="ready"]', { timeout: 15_000 });
    expect(errors).toEqual([]);
  } finally {
    await server.close();
  }
});

test('a page module draws the recorded bytes and fills a path with them', async () => {
  const server = await serveSources();
  try {
    // The served sources carry the board's policy, which refuses the inline module below.
    const page = await browser.newPage({ bypassCSP: true });
    await page.goto(server.url);
    // A module script of the page imports the wrapper, as the board's modules do.
    await page.addScriptTag({
      type: 'module',
      content: "import * as ink from '/src/ink/engine.ts'; await ink.initInkEngine(); window.quillexInkTest = ink;",
    });
    await page.waitForFunction(() => 'quillexInkTest' in window);
    const strokes = golden('strokes.json').strokes as Record<string, import('../src/ink/engine').StrokeRecord>;
    const expected = golden('expected.json').strokes as Record<string, { complete: string; live: string }>;
    const result = await page.evaluate((strokes) => {
      const ink = (window as unknown as { quillexInkTest: typeof import('../src/ink/engine') }).quillexInkTest;
      const out: Record<string, { complete: string; live: string }> = {};
      for (const [name, stroke] of Object.entries(strokes)) {
        out[name] = { complete: ink.getStrokePathData(stroke, true), live: ink.getStrokePathData(stroke, false) };
      }
      // The browser accepts the text as SVG geometry: the filled area lies
      // where the stroke was written.
      const svg = document.getElementById('strokeLayer')!;
      const path = document.createElementNS('http://www.w3.org/2000/svg', 'path');
      path.setAttribute('d', out['round-pen'].complete);
      svg.appendChild(path);
      const box = path.getBBox();
      return { out, box: { x: box.x, y: box.y, width: box.width, height: box.height } };
    }, strokes);
    expect(result.out).toEqual(expected);
    const xs = strokes['round-pen'].points!.map((p) => p.x);
    expect(result.box.x).toBeLessThanOrEqual(Math.min(...xs));
    expect(result.box.x + result.box.width).toBeGreaterThanOrEqual(Math.max(...xs));
    expect(result.box.width).toBeLessThan(Math.max(...xs) - Math.min(...xs) + 20);
  } finally {
    await server.close();
  }
});
