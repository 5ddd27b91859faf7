// How far the ink of the stroke in progress trails the pen: the built board
// in headless Chromium, real pen input through the DevTools protocol, a
// straight stroke along x at constant speed with a sample every few ms, then
// the pen held still before it lifts. Prints figures; nothing here passes or
// fails on them.
//
// Per frame that redrew the live path, the drawn end (the centre of the round
// end: the path's right edge less half its height, the line being straight
// and of even pressure) is compared with
//   - the last pen sample the page had when it drew the frame, and
//   - the pen where it was when that frame could first be seen (the last
//     sample before the next frame began): the lag the writer sees.
// Each way of drawing the live stroke is measured in the same page.
//
// Run from the repository root: make bench-live-lag (builds the page first).
import type { CDPSession, Page } from 'playwright-core';
import type { LiveReach } from '../src/board/live-stroke';
import { launchChromium, serveBuiltPage } from '../e2e/browser';
import { median, quantile } from './bench-kit';

const SPEED = 1; // CSS px per ms
const INTERVAL = 4; // ms between pen samples
const DURATION = 700; // ms of steady motion per stroke
const WARM_UP = 100; // ms at the start of a stroke left out of the figures
const REST = 150; // ms the pen is held still before it lifts
const RUNS = 6;
const REACHES = [
  { reach: 'trailing', label: 'before: the in-progress form, trailing the pen' },
  { reach: 'pen', label: 'drawn to the latest pen sample' },
  { reach: 'predicted', label: 'drawn to the pen plus the predicted tail' },
] as const;

interface Probe {
  events: [number, number][];
  draws: [number, number, number][];
  frames: number[];
}

declare global {
  interface Window {
    liveLagProbe?: Probe;
  }
}

// Runs in the page: records the pen samples as the board receives them, each
// redraw of the live path, and the start of every frame.
function installProbe(): void {
  const probe: Probe = { events: [], draws: [], frames: [] };
  window.liveLagProbe = probe;
  const canvas = document.getElementById('liveCanvas')!;
  const moveEvent = 'onpointerrawupdate' in canvas ? 'pointerrawupdate' : 'pointermove';
  for (const type of ['pointerdown', moveEvent]) {
    window.addEventListener(type, (event) => {
      const e = event as PointerEvent;
      probe.events.push([e.timeStamp, e.clientX]);
    }, true);
  }
  const path = document.getElementById('liveStrokePath')!;
  new MutationObserver(() => {
    if (!path.getAttribute('d')) return;
    const box = path.getBoundingClientRect();
    probe.draws.push([performance.now(), box.right, box.height]);
  }).observe(path, { attributes: true, attributeFilter: ['d'] });
  const frame = (time: number) => {
    probe.frames.push(time);
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

async function pen(cdp: CDPSession, type: 'mousePressed' | 'mouseMoved' | 'mouseReleased', x: number, y: number): Promise<void> {
  await cdp.send('Input.dispatchMouseEvent', {
    type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: type === 'mouseMoved' ? 0 : 1,
    pointerType: 'pen', force: type === 'mouseReleased' ? 0 : 0.5, tiltX: 0, tiltY: 0,
  });
}

const sleep = (ms: number) => new Promise((done) => setTimeout(done, ms));

/** Waits until `time` (performance.now()) without giving up the event loop for long. */
async function until(time: number): Promise<void> {
  while (performance.now() < time - 2) await sleep(1);
  while (performance.now() < time) await new Promise((done) => setImmediate(done));
}

interface Run {
  /** Pen x less drawn end, per frame: to the last sample drawn, to the pen when shown. */
  toSample: number[];
  toShown: number[];
  /** The same after the pen rested. */
  atRest: number;
  intervals: number[];
}

/** One straight stroke at constant speed; the pen's position follows the clock, not the sample count. */
async function runStroke(page: Page, cdp: CDPSession, x0: number, y: number): Promise<Run> {
  await page.evaluate(() => {
    const probe = window.liveLagProbe!;
    probe.events = [];
    probe.draws = [];
    probe.frames = [];
  });
  await pen(cdp, 'mousePressed', x0, y);
  const start = performance.now();
  let x = x0;
  for (let i = 1; i * INTERVAL <= DURATION; i++) {
    await until(start + i * INTERVAL);
    x = x0 + SPEED * (performance.now() - start);
    await pen(cdp, 'mouseMoved', x, y);
  }
  await sleep(REST);
  const probe = await page.evaluate(() => window.liveLagProbe!);
  await pen(cdp, 'mouseReleased', x, y);

  const penAt = (time: number) => {
    let found: number | null = null;
    for (const [at, px] of probe.events) if (at <= time) found = px;
    return found;
  };
  const firstTime = probe.events[0]?.[0] ?? 0;
  const lastTime = probe.events[probe.events.length - 1]?.[0] ?? 0;
  const run: Run = { toSample: [], toShown: [], atRest: NaN, intervals: [] };
  for (let i = 1; i < probe.events.length; i++) run.intervals.push(probe.events[i][0] - probe.events[i - 1][0]);
  for (const [time, right, height] of probe.draws) {
    if (time < firstTime + WARM_UP || time > lastTime) continue;
    const end = right - height / 2;
    const shownAt = probe.frames.find((frame) => frame > time);
    const sample = penAt(time);
    const shown = shownAt === undefined ? null : penAt(shownAt);
    if (sample === null || shown === null) continue;
    run.toSample.push(sample - end);
    run.toShown.push(shown - end);
  }
  const last = probe.draws[probe.draws.length - 1];
  if (last) run.atRest = x - (last[1] - last[2] / 2);
  return run;
}

const fixed = (value: number) => (Number.isFinite(value) ? value.toFixed(2) : '–').padStart(7);

function row(label: string, values: number[]): string {
  const distances = values.map(Math.abs);
  return `  ${label.padEnd(34)} median ${fixed(median(distances))}  p95 ${fixed(quantile(distances, 0.95))}` +
    `   (signed median ${fixed(median(values))}, ${values.length} frames)`;
}

async function main(): Promise<void> {
  const [browser, server] = await Promise.all([launchChromium(), serveBuiltPage()]);
  try {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    page.on('pageerror', (error) => console.error('page error:', error.message));
    await page.goto(server.url);
    await page.waitForSelector('html[data-engine="ready"]');
    await page.waitForSelector('html[data-board="ready"]');
    await page.evaluate(installProbe);
    const cdp = await context.newCDPSession(page);
    const box = (await page.locator('#liveCanvas').boundingBox())!;

    console.log(`live stroke lag: pen at ${SPEED} px/ms, a sample every ${INTERVAL} ms, ${DURATION} ms strokes, ` +
      `${RUNS} strokes per row; distance pen to drawn end in CSS px (signed: positive = ink behind the pen)`);
    for (const [index, { reach, label }] of REACHES.entries()) {
      await page.evaluate((value: LiveReach) => {
        window.quillexApp!.liveStroke.reach = value;
      }, reach);
      const runs: Run[] = [];
      for (let i = 0; i < RUNS; i++) {
        const y = box.y + 60 + (index * RUNS + i) * 40;
        runs.push(await runStroke(page, cdp, box.x + 200, y));
        await sleep(50);
      }
      console.log(`${label}`);
      console.log(row('to the last pen sample', runs.flatMap((r) => r.toSample)));
      console.log(row('to the pen when the frame shows', runs.flatMap((r) => r.toShown)));
      console.log(row('pen held still', runs.map((r) => r.atRest)));
      const intervals = runs.flatMap((r) => r.intervals);
      console.log(`  samples arrived every ${fixed(median(intervals))} ms (median), p95 ${fixed(quantile(intervals, 0.95))} ms`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

await main();
