// Figures of the desktop host (printed, never asserted): cold start to the
// first painted board of the release host against the Debug test host, the
// package's size, and writing a 200 MB blob through the bridge with the peak
// memory of the host and renderer processes. `make host-bench` runs it.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import { HOST_BINARY, hostBinaryExists, offerHostToTestModules, startDisplay, startHost, type HostSession } from './host-session';

const RUNS = Number(process.env.QUILLEX_BENCH_RUNS ?? 7);
const RELEASE_FOLDER = fileURLToPath(new URL('../../build/release-host', import.meta.url));
const RELEASE_BINARY = join(RELEASE_FOLDER, 'host/quillex');
const BLOB_MB = Number(process.env.QUILLEX_BENCH_MB ?? 200);

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

/** Kilobytes of a /proc/<pid>/status field (VmRSS, VmHWM), or 0. */
function statusKb(pid: number, field: string): number {
  try {
    const match = readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`^${field}:\\s+(\\d+)`, 'm'));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

/**
 * The renderer processes under the host. Renderers are forked from Chromium's
 * zygote and keep its command line, so they are the zygotes' children.
 */
function rendererPids(hostPid: number): number[] {
  const parent = new Map<number, number>();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // ended meanwhile
    }
  }
  const underHost = (pid: number): boolean => {
    for (let at = parent.get(pid); at !== undefined && at > 1; at = parent.get(at)) if (at === hostPid) return true;
    return false;
  };
  const isZygote = (pid: number): boolean => {
    try {
      return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=zygote');
    } catch {
      return false;
    }
  };
  return [...parent.keys()].filter((pid) => {
    const up = parent.get(pid);
    return up !== undefined && up !== hostPid && underHost(pid) && isZygote(up);
  });
}

async function pageHostModules(): Promise<string> {
  const entry = fileURLToPath(new URL('./host-page-entry.ts', import.meta.url));
  const result = await build({
    configFile: false,
    logLevel: 'silent',
    build: { write: false, minify: false, target: 'es2020', lib: { entry, formats: ['iife'], name: '__quillexPageHost' } },
  });
  const output = Array.isArray(result) ? result[0] : result;
  if (!('output' in output)) throw new Error('vite build gave no output');
  return output.output[0].code;
}

/** Milliseconds from spawning the host to the first frame after the board is ready. */
async function coldStart(host: HostSession): Promise<{ readyPaint: number; firstPaint: number }> {
  const page = await host.page();
  await page.waitFor(
    `performance.getEntriesByType('navigation')[0]?.type === 'reload' && document.documentElement.dataset.engine === 'ready'`,
  );
  const paintAt = await page.evaluate<number>(
    `new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(performance.timeOrigin + performance.now()))))`,
  );
  const firstPaint = await page.evaluate<number>(
    `performance.timeOrigin + (performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? NaN)`,
  );
  return { readyPaint: paintAt - host.spawnedAt, firstPaint: firstPaint - host.spawnedAt };
}

async function main(): Promise<void> {
  if (!hostBinaryExists()) {
    console.log(`host bench skipped: ${HOST_BINARY} does not exist (make host builds it)`);
    return;
  }
  const display = await startDisplay();
  const profileDir = mkdtempSync(join(tmpdir(), 'quillex-bench-profile-'));
  // Inside the program's data folder: the host writes only where the user chose, and there.
  const folder = join(profileDir, 'bench-writes');
  mkdirSync(folder);
  try {
    // The release host users install against the Debug test host, started in turns on the same profile.
    const builds = [
      { label: 'Debug test host', binary: HOST_BINARY },
      { label: 'release host', binary: RELEASE_BINARY },
    ].filter((build) => existsSync(build.binary));
    const starts = new Map<string, { readyPaint: number; firstPaint: number }[]>(builds.map((build) => [build.label, []]));
    for (let run = 0; run <= RUNS; run += 1) {
      for (const build of builds) {
        const host = await startHost({ display: display.display, profileDir, binary: build.binary });
        const figure = await coldStart(host);
        // The first run creates the profile; the figures are of the later ones.
        if (run > 0) starts.get(build.label)!.push(figure);
        await host.stop();
      }
    }
    for (const [label, figures] of starts) {
      console.log(
        `${label}: cold start to the first painted board, median ${median(figures.map((s) => s.readyPaint)).toFixed(0)} ms over ${figures.length} starts` +
          ` (first contentful paint median ${median(figures.map((s) => s.firstPaint)).toFixed(0)} ms)`,
      );
    }
    const deb = existsSync(RELEASE_FOLDER) ? readdirSync(RELEASE_FOLDER).find((file) => /^quillex_.*\.deb$/.test(file)) : undefined;
    if (deb) {
      const path = join(RELEASE_FOLDER, deb);
      const installedKb = execFileSync('dpkg-deb', ['--field', path, 'Installed-Size'], { encoding: 'utf8' }).trim();
      console.log(`package ${deb}: ${(statSync(path).size / 1024).toFixed(0)} KiB, installed ${installedKb} KiB`);
    } else {
      console.log('no package to measure (make package builds it)');
    }

    const host = await startHost({ display: display.display, profileDir });
    const page = await host.page();
    await page.waitFor(
      `performance.getEntriesByType('navigation')[0]?.type === 'reload' && document.documentElement.dataset.engine === 'ready'`,
    );
    await offerHostToTestModules(page);
    await page.evaluate(await pageHostModules());
    const hostPid = host.child.pid ?? 0;
    const path = join(folder, 'recording.webm');
    const renderers = rendererPids(hostPid);
    const rss = () => ({
      host: statusKb(hostPid, 'VmRSS'),
      renderer: renderers.reduce((sum, pid) => sum + statusKb(pid, 'VmRSS'), 0),
    });
    const mb = (kb: number) => (kb / 1024).toFixed(0);
    for (let attempt = 1; attempt <= 3; attempt += 1) {
      rmSync(path, { force: true });
      await page.send('HeapProfiler.collectGarbage');
      await new Promise((done) => setTimeout(done, 500));
      const baseline = rss();
      // Made of 1 MiB pieces, like a recorder's chunks: the bytes live in
      // Chromium's blob store, not in the page's heap.
      await page.evaluate(`(() => {
        const piece = new Uint8Array(1024 * 1024);
        for (let i = 0; i < piece.length; i += 1) piece[i] = (i * 2654435761) >>> 24;
        window.__benchBlob = new Blob(Array.from({ length: ${BLOB_MB} }, () => piece), { type: 'video/webm' });
        return window.__benchBlob.size;
      })()`);
      await new Promise((done) => setTimeout(done, 1000));
      const withBlob = rss();
      const peak = { host: withBlob.host, renderer: withBlob.renderer, total: withBlob.host + withBlob.renderer };
      const sampler = setInterval(() => {
        const now = rss();
        peak.host = Math.max(peak.host, now.host);
        peak.renderer = Math.max(peak.renderer, now.renderer);
        peak.total = Math.max(peak.total, now.host + now.renderer);
      }, 5);
      const ms = await page.evaluate<number>(`(async () => {
        const started = performance.now();
        await window.__quillexPageHost.writeBytesToPath(${JSON.stringify(path)}, window.__benchBlob);
        return performance.now() - started;
      })()`);
      clearInterval(sampler);
      await page.evaluate(`delete window.__benchBlob`);
      const size = statSync(path).size;
      const base = baseline.host + baseline.renderer;
      console.log(
        `write ${BLOB_MB} MiB (attempt ${attempt}): ${ms.toFixed(0)} ms, ` +
          `${size === BLOB_MB * 1024 * 1024 ? 'all bytes on disk' : `WRONG SIZE ${size}`}; RSS in MiB: ` +
          `before the blob host ${mb(baseline.host)} + renderer ${mb(baseline.renderer)}, ` +
          `with the blob ${mb(withBlob.host)} + ${mb(withBlob.renderer)}, ` +
          `peak while writing host ${mb(peak.host)}, renderer ${mb(peak.renderer)}, both ${mb(peak.total)} ` +
          `(+${mb(peak.total - base)} over the state before the blob)`,
      );
    }
    await host.stop();
  } finally {
    await display.stop();
    rmSync(folder, { recursive: true, force: true });
    rmSync(profileDir, { recursive: true, force: true });
  }
}

await main();
