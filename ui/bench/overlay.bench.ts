// The live overlay where streamers run it: the board in the desktop host
// under Xvfb (and, as an extra, in headless Chromium) publishing to an
// overlay view in headless Chromium, as OBS's browser source, through the
// relay server on loopback and a WebRTC data channel. Prints the delay from
// the pen's pointer event to the receiver's frame that shows the sample
// (p50, p95), and on an empty board and on the 2,000-stroke page the longest
// stretch the board's thread was busy around each commit and the bytes sent
// per commit. Prints figures; nothing passes or fails on them.
//
// Run from the repository root: make bench-overlay (builds the host and the server first).
import type { Browser, Page } from 'playwright-core';
import { launchChromium } from '../e2e/browser';
import { startRelayServer, type RelayServer } from '../e2e/relay-server';
import { bundleProbes, quantile } from './bench-kit';
import { forEachPlace, withTarget, type BoardTarget } from './board-targets';

const TARGETS = (process.env.QUILLEX_BENCH_TARGETS ?? 'host,chromium').split(',');
const STROKES = 8;

const publisher = <T>(target: BoardTarget, call: string) => target.evaluate<T>(`window.overlayProbes.${call}`);
const receiver = <T>(page: Page, call: string) => page.evaluate(`window.overlayProbes.${call}`) as Promise<T>;
const ms = (value: number) => `${value.toFixed(1)} ms`;
const sleep = (time: number) => new Promise((done) => setTimeout(done, time));

/** One pen stroke of about a second at 60 Hz across the page. */
async function penStroke(target: BoardTarget, row: number): Promise<void> {
  const box = await target.evaluate<{ x: number; y: number }>(
    `(() => { const r = document.getElementById('paper').getBoundingClientRect(); return { x: r.left, y: Math.max(r.top, 0) }; })()`,
  );
  const y = box.y + 120 + row * 40;
  const mouse = (type: string, x: number, buttons: number, force: number) =>
    target.send('Input.dispatchMouseEvent', { type, x, y: y + Math.sin(x / 30) * 12, button: 'left', buttons, clickCount: 1, pointerType: 'pen', force });
  await mouse('mousePressed', box.x + 80, 1, 0.5);
  for (let i = 1; i <= 60; i++) {
    await mouse('mouseMoved', box.x + 80 + i * 6, 1, 0.3 + 0.4 * Math.sin((i / 60) * Math.PI));
    await sleep(16);
  }
  await mouse('mouseReleased', box.x + 440, 0, 0);
}

/** Delays from each pen sample to the receiver's frame that first showed it. */
function latencies(sampled: [number, number][], painted: [number, number][]): number[] {
  const firstPointer = new Map<number, number>();
  for (const [count, time] of sampled) if (!firstPointer.has(count) && time > 0) firstPointer.set(count, time);
  const delays: number[] = [];
  const seen = new Set<number>();
  for (const [count, time] of painted) {
    for (const [sampleCount, pointer] of firstPointer) {
      if (sampleCount <= count && !seen.has(sampleCount)) {
        seen.add(sampleCount);
        delays.push(time - pointer);
      }
    }
  }
  return delays;
}

/** Writes the strokes with the board's thread watched; answers the longest busy stretch of each. */
async function busyPerStroke(target: BoardTarget): Promise<number[]> {
  const gaps: number[] = [];
  for (let i = 0; i < STROKES; i++) {
    await publisher(target, 'startGapWatch()');
    await penStroke(target, i);
    await sleep(400);
    gaps.push(await publisher<number>(target, 'takeLongestGap()'));
  }
  return gaps;
}

const busyText = (gaps: number[]) => `median ${ms(quantile(gaps, 0.5))}, max ${ms(Math.max(...gaps))}`;

async function measure(target: BoardTarget, browser: Browser, overlayHost: string | null): Promise<void> {
  // The same writing without publishing first: what the board costs on its own.
  const alone = new Map<number, number[]>();
  for (const strokes of [0, 2000]) {
    await publisher(target, `loadStrokes(${strokes})`);
    await sleep(1500);
    alone.set(strokes, await busyPerStroke(target));
  }
  await publisher(target, 'loadStrokes(0)');
  let link = await publisher<string>(target, 'startPublishing()');
  if (overlayHost) {
    const url = new URL(link);
    url.hostname = overlayHost;
    link = url.toString();
  }
  const page = await (await browser.newContext({ viewport: { width: 1280, height: 720 } })).newPage();
  await page.addInitScript({ content: probesScript });
  await page.goto(link);
  await page.waitForFunction(() => document.documentElement.dataset.board === 'ready');
  for (let wait = 0; wait < 200 && !(await receiver<boolean>(page, 'receiverLinked()')); wait++) await sleep(100);
  if (!(await receiver<boolean>(page, 'receiverLinked()'))) throw new Error('the peer link did not open');
  await receiver(page, 'watchReceiver()');

  for (const strokes of [0, 2000]) {
    const loaded = await publisher<number>(target, `loadStrokes(${strokes})`);
    // The new page reaches the overlay as one frame; it is measured once that has arrived.
    for (let wait = 0; wait < 600 && (await receiver<number>(page, 'strokeCount()')) !== loaded; wait++) await sleep(100);
    await sleep(1000);
    const before = await receiver<number>(page, 'strokeCount()');
    await publisher(target, 'takeSampled()');
    await receiver(page, 'takePainted()');
    await publisher(target, 'takeSentBytes()');
    const gaps = await busyPerStroke(target);
    const bytes = await publisher<number>(target, 'takeSentBytes()');
    const delays = latencies(await publisher(target, 'takeSampled()'), await receiver(page, 'takePainted()'));
    const after = await receiver<number>(page, 'strokeCount()');
    console.log(`  ${strokes ? `${strokes}-stroke page` : 'empty board'}: ${after - before} of ${STROKES} strokes mirrored`);
    console.log(
      `    pen to the overlay's frame: p50 ${ms(quantile(delays, 0.5))}, p95 ${ms(quantile(delays, 0.95))} (${delays.length} samples)`,
    );
    console.log(
      `    longest busy stretch on the board's thread per stroke: publishing ${busyText(gaps)}; ` +
        `not publishing ${busyText(alone.get(strokes)!)}; sent per stroke (live samples and commit) ${(bytes / STROKES / 1024).toFixed(1)} KiB`,
    );
  }
  await page.context().close();
}

let probesScript = '';

async function main(): Promise<void> {
  probesScript = `${await bundleProbes('overlay-probes.ts', 'overlayProbes')};window.overlayProbes = overlayProbes;`;
  const browser = await launchChromium();
  let server: RelayServer | null = null;
  try {
    if (TARGETS.includes('host')) {
      await forEachPlace(['host'], probesScript, 'overlayProbes', async (place) => {
        console.log(`${place.title} → headless Chromium`);
        await withTarget(place, (target) => measure(target, browser, null));
      });
    }
    if (TARGETS.includes('chromium')) {
      server = await startRelayServer();
      const { chromiumTarget } = await import('./board-targets');
      console.log('headless Chromium → headless Chromium (another origin)');
      const target = await chromiumTarget(`${server.origin}/`, probesScript);
      try {
        await measure(target, browser, 'localhost');
      } finally {
        await target.close();
      }
    }
  } finally {
    await browser.close();
    await server?.stop();
  }
}

await main();
