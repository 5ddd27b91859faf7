import { launchChromium, serveSources } from '../e2e/browser';
import { bundleProbes } from './bench-kit';
const code = `${await bundleProbes('board-probes.ts', 'boardProbes')};window.boardProbes = boardProbes;`;
const server = await serveSources();
const browser = await launchChromium();
const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
await context.addInitScript({ content: code });
const page = await context.newPage();
page.on('console', (m) => { if (m.text().includes('TIMING')) console.log(m.text()); });
await page.goto(server.url);
await page.waitForFunction(() => document.documentElement.dataset.board === 'ready');
await page.evaluate('window.boardProbes.loadBoard(7, 2000, 120)');
await page.evaluate('window.boardProbes.timeSave()');
for (let i = 0; i < 3; i++) {
await page.evaluate('window.boardProbes.timeDocumentsList()');
await page.evaluate('window.boardProbes.timeNewDocument()');
await page.evaluate('window.boardProbes.timeDocumentsList()');
console.log(JSON.stringify(await page.evaluate('window.boardProbes.timeOpenDocument()')));
await page.evaluate('window.boardProbes.closeDocuments()');
}
await browser.close(); await server.close();
