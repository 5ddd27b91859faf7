// One browser and one server of the built page per test file, and a fresh
// browser context (fresh storage) per board opened.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect } from 'vitest';
import { launchChromium, serveBuiltPage } from './browser';
import { PointerDriver } from './input';

export interface Board {
  page: Page;
  context: BrowserContext;
  input: PointerDriver;
  /** The live layer's box on screen. */
  box: { x: number; y: number; width: number; height: number };
}

export interface StrokeInfo {
  brush: string; style: string; color: string; size: number; engineVersion: number; renderEngine: string;
  pressureEnabled: boolean; completed: boolean; id: string;
  points: { x: number; y: number; pressure: number; pointerType: string }[];
  rawPoints: { x: number; y: number; phase: string; pressure: number; tiltX: number; tiltY: number; pointerType: string }[];
}

export function useBoardSession(options: { browserArgs?: readonly string[] } = {}) {
  let browser: Browser;
  let server: { url: string; close(): Promise<void> };
  const contexts: BrowserContext[] = [];

  beforeAll(async () => {
    [browser, server] = await Promise.all([launchChromium(options.browserArgs), serveBuiltPage()]);
  });
  afterAll(async () => {
    await browser?.close();
    await server?.close();
  });
  afterEach(async () => {
    await Promise.all(contexts.splice(0).map((context) => context.close()));
  });

  /**
   * Opens the board in a new context (with `permissions` granted, such as
   * the camera's), or in `context`; stored preferences are set before the page's own scripts.
   */
  async function openBoard(storedPreferences?: string, options: { context?: BrowserContext; permissions?: string[] } = {}): Promise<Board> {
    let context = options.context;
    if (!context) {
      context = await browser.newContext({ viewport: { width: 1440, height: 900 }, hasTouch: true, permissions: options.permissions });
      contexts.push(context);
      if (storedPreferences !== undefined) {
        await context.addInitScript((text) => localStorage.setItem('quillex-preferences-v1', text), storedPreferences);
      }
    }
    const page = await context.newPage();
    const errors: string[] = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(server.url);
    await page.waitForSelector('html[data-engine="ready"]');
    await page.waitForSelector('html[data-board="ready"]');
    expect(errors).toEqual([]);
    const box = (await page.locator('#liveCanvas').boundingBox())!;
    return { page, context, input: await PointerDriver.attach(page), box };
  }

  return { openBoard, url: () => server.url, browser: () => browser };
}

export const readStrokes = (page: Page) => page.evaluate(() => window.quillexApp!.page.strokes as unknown as StrokeInfo[]);

/** Evaluates an expression over the app object (`app`) inside the page. */
export const readApp = <T>(page: Page, expression: string) =>
  page.evaluate((code) => new Function('app', `return ${code}`)(window.quillexApp), expression) as Promise<T>;

declare global {
  interface Window {
    __toasts: string[];
  }
}

/** Keeps every message the board shows in `window.__toasts`, even one repeating the text still on screen. */
export async function captureToasts(page: Page): Promise<void> {
  await page.evaluate(() => {
    window.__toasts = [];
    const app = window.quillexApp!;
    const show = app.showToast.bind(app);
    app.showToast = (text: string) => {
      window.__toasts.push(text);
      show(text);
    };
  });
}

/** The messages kept since `captureToasts`. */
export const toasts = (page: Page) => page.evaluate(() => window.__toasts);
