// The built page under its own Content-Security-Policy: the policy is the
// first thing the page says after its character set, script that is not one
// of the page's own files does not run, and a session of writing, importing
// every kind of file and exporting needs nothing the policy refuses.
import { expect, test } from 'vitest';
import { useBoardSession } from './board-session';
import { exportThroughButton } from './export-session';
import { makeDocx } from './fixtures/make-docx';
import { makePng, pngFile } from './fixtures/make-image';
import { makeCjkTextPdf, makeUniformPdf } from './fixtures/make-pdf';
import { importThroughButton, readImports, readToast } from './import-session';
import { wave } from './input';

const session = useBoardSession();

test('the policy comes first, and script from anywhere but the page’s own files does not run', async () => {
  const { page } = await session.openBoard();
  const head = await page.evaluate(() => Array.from(document.head.children, (element) => element.outerHTML.slice(0, 200)));
  expect(head[0]).toMatch(/^<meta charset="utf-8">/);
  expect(head[1]).toMatch(/^<meta http-equiv="Content-Security-Policy" content="default-src 'self'; script-src 'self' 'wasm-unsafe-eval';/);
  const outcome = await page.evaluate(async () => {
    const seen: string[] = [];
    document.addEventListener('securitypolicyviolation', (event) => seen.push(event.violatedDirective));
    const inline = document.createElement('script');
    inline.textContent = 'window.__inlineRan = true';
    document.body.append(inline);
    const remote = document.createElement('script');
    remote.src = 'https://example.com/tracker.js';
    document.body.append(remote);
    await new Promise((resolve) => setTimeout(resolve, 200));
    inline.remove();
    remote.remove();
    return { inlineRan: '__inlineRan' in window, seen };
  });
  expect(outcome).toEqual({ inlineRan: false, seen: ['script-src-elem', 'script-src-elem'] });
});

test('writing, importing a picture, a PDF, a Word and a text file, and exporting need nothing the policy refuses', async () => {
  const { page, input, box } = await session.openBoard();
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { __violations: string[] }).__violations = seen;
    document.addEventListener('securitypolicyviolation', (event) => seen.push(`${event.violatedDirective} ${event.blockedURI}`));
  });
  await input.stroke(wave(box.x + 100, box.y + 120, 200), { pointerType: 'pen' });
  const DOCX = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';
  await importThroughButton(page, [
    pngFile('photo.png', makePng(64, 48, [200, 40, 40])),
    { name: 'lesson.pdf', mimeType: 'application/pdf', buffer: Buffer.from(await makeUniformPdf(1)) },
    { name: '讲义.pdf', mimeType: 'application/pdf', buffer: Buffer.from(makeCjkTextPdf()) },
    { name: 'notes.docx', mimeType: DOCX, buffer: Buffer.from(await makeDocx(1)) },
    { name: 'list.txt', mimeType: 'text/plain', buffer: Buffer.from('第一行\nsecond line\n', 'utf8') },
  ]);
  expect(await readToast(page)).toBe('已导入 5 个文件，可以直接在上面书写');
  expect(await readImports(page)).toHaveLength(5);
  const exported = await exportThroughButton(page);
  expect(exported.fileName).toMatch(/\.png$/);
  expect(await page.evaluate(() => (window as unknown as { __violations: string[] }).__violations)).toEqual([]);
});
