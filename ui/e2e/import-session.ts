// Driving imports the way a user does: the rail's "导入" button and the file
// chooser it opens, then waiting for the run to end.
import type { Page } from 'playwright-core';
import type { FilePayload } from './fixtures/make-image';

/** Clicks "导入", answers the file chooser with `files`, and waits until the run has ended. */
export async function importThroughButton(page: Page, files: FilePayload[]): Promise<void> {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#importBtn')]);
  await chooser.setFiles(files);
  await waitForImportEnd(page);
}

export async function waitForImportEnd(page: Page): Promise<void> {
  await page.waitForFunction(() => !window.quillexApp!.importing && document.getElementById('importStatus')!.hidden);
}

/** The active page's import items, as stored. */
export const readImports = (page: Page) =>
  page.evaluate(() => window.quillexApp!.page.imports.map((item) => ({ ...item })));

/** The visible toast text. */
export const readToast = (page: Page) => page.evaluate(() => document.getElementById('toast')!.textContent);
