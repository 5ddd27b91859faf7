// Loading pdf.js on first use: what the user reads when the library cannot
// be had, and which failures are left for the stale-module recovery to see.
import { describe, expect, it } from 'vitest';
import { loadPdfLibrary, pdfWorkerUrl } from '../src/import/pdf/pdf-library';

describe('loading pdf.js', () => {
  it.each<[string, () => Promise<unknown>]>([
    ['has no document opener', async () => ({ GlobalWorkerOptions: {} })],
    ['has no worker options', async () => ({ getDocument: () => undefined })],
    ['is empty', async () => undefined],
    // A feature the web-view lacks shows up as an error while the module runs.
    ['throws while it is evaluated', () => Promise.reject(new TypeError('Object.hasOwn is not a function'))],
  ])('a library module that %s fails with "PDF 渲染内核加载失败"', async (_, importLibrary) => {
    await expect(loadPdfLibrary(importLibrary)).rejects.toThrow(/^PDF 渲染内核加载失败$/);
  });

  it.each([
    'Failed to fetch dynamically imported module: https://example.test/assets/pdf-OLD.js',
    'Importing a module script failed.',
    'error loading dynamically imported module: https://example.test/assets/pdf-OLD.js',
  ])('a library chunk that could not be fetched fails with the browser’s own text: %s', async (message) => {
    const failure = new TypeError(message);
    await expect(loadPdfLibrary(() => Promise.reject(failure))).rejects.toBe(failure);
  });

  it('the real library is pointed at the worker among our own assets', async () => {
    const library = await loadPdfLibrary();
    expect(pdfWorkerUrl).toMatch(/pdf-budget\.worker/);
    expect(library.GlobalWorkerOptions.workerSrc).toBe(pdfWorkerUrl);
    expect(typeof library.getDocument).toBe('function');
  });
});
