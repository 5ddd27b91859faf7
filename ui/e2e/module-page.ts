// The board's own page (its DOM and styles) with the application left out,
// so a test can import single page modules and drive them in the browser.
import type { Browser, Page } from 'playwright-core';

declare global {
  interface Window {
    /** Imports a page module by its served path, e.g. "/src/import/word/import-docx.ts". */
    quillexImport(path: string): Promise<unknown>;
  }
}

const APP_ENTRY = /<script type="module" src="[^"]*src\/main\.ts"><\/script>/;
// Module imports go through the page: a dynamic import written in a test's
// page function would be rewritten by the test runner for Node.
const MODULE_LOADER = '<script type="module" src="/e2e/module-loader.ts"></script>';

/** Opens the page served by `serveSources` at `url`, without starting the board. */
export async function openModulePage(browser: Browser, url: string): Promise<Page> {
  const page = await browser.newPage();
  await page.route(url, async (route) => {
    const response = await route.fetch();
    const html = await response.text();
    if (!APP_ENTRY.test(html)) throw new Error('the page has no application entry to replace');
    await route.fulfill({ response, body: html.replace(APP_ENTRY, MODULE_LOADER) });
  });
  await page.goto(url);
  await page.waitForFunction(() => typeof window.quillexImport === 'function');
  return page;
}
