// Giving a 2 GB live WebM recording its duration where users do it: in the
// desktop host under Xvfb and, as an extra, in headless Chromium. The
// recording is a file on disk (a browser's live header, one Cluster of
// unknown size and 2 GB of frames, generated here) handed to the page
// through a file input with the DevTools command DOM.setFileInputFiles, so the
// page holds a Blob backed by the file and never a copy of it. Prints the time
// fixWebmDuration takes and what it costs in memory: the renderer's and the
// whole program's peak resident memory over what they held before (kernel
// high-water marks, reset before each run), the page's JS heap and the
// engine's memory. Targets: under 1 s and under 64 MB. Figures only.
//
// Run from the repository root: make bench-webm (builds the host first).
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { bundleProbes, median } from './bench-kit';
import { forEachPlace, withTarget, type BoardTarget } from './board-targets';
import { INPUT_ID, type WebmTiming } from './webm-probes';

const TARGETS = (process.env.QUILLEX_BENCH_TARGETS ?? 'host,chromium').split(',');
const FRAME_BYTES = Number(process.env.QUILLEX_WEBM_BENCH_BYTES ?? 2 * 1024 ** 3);
const DURATION_MS = 3_600_000;
const RUNS = 3;

const mb = (bytes: number) => `${(bytes / 1024 / 1024).toFixed(1)} MB`;
const ms = (value: number) => `${value.toFixed(1)} ms`;

const hex = (text: string) => Buffer.from(text.replace(/ /g, ''), 'hex');

/** Writes a live recording with `frameBytes` of frames in one Cluster of unknown size. */
function writeRecording(path: string, frameBytes: number): void {
  const start = hex(
    '1A45DFA3 9F 4286 81 01 42F7 81 01 42F2 81 04 42F3 81 08 4282 84 7765626D 4287 81 04 4285 81 02' +
      '18538067 01FFFFFFFFFFFFFF' +
      '1549A966 99 2AD7B1 83 0F4240 4D80 86 4368726F6D65 5741 86 4368726F6D65' +
      '1654AE6B 9D AE 9B D7 81 01 73C5 81 01 83 81 01 86 85 565F565038 E0 88 B0 82 0500 BA 82 02D0' +
      '1F43B675 01FFFFFFFFFFFFFF E7 81 00',
  );
  // Frames of 32 KiB as SimpleBlocks; their bytes are never read.
  const block = Buffer.alloc(32 * 1024, 0x5a);
  hex('A3 207FFC 81 0000 80').copy(block);
  const chunk = Buffer.concat(Array.from({ length: 256 }, () => block));
  const fd = openSync(path, 'w');
  try {
    writeSync(fd, start);
    for (let left = frameBytes; left > 0; left -= chunk.length) writeSync(fd, chunk, 0, Math.min(left, chunk.length));
  } finally {
    closeSync(fd);
  }
}

// ---- process memory from /proc ------------------------------------------------

const statusKb = (pid: number, field: string) => {
  const match = new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  return match ? Number(match[1]) * 1024 : 0;
};
const commandLine = (pid: number) => readFileSync(`/proc/${pid}/cmdline`, 'utf8');
const parentOf = (pid: number) => Number(readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
// Chromium names its renderers; Qt WebEngine's keep the command line of the
// zygote they were forked from.
const isRenderer = (pid: number) =>
  commandLine(pid).includes('--type=renderer') ||
  (commandLine(pid).includes('--type=zygote') && commandLine(parentOf(pid)).includes('--type=zygote'));

interface PeakWatch {
  /** Growth of the renderers' and of every process's resident memory at their peaks. */
  stop(): { renderer: number; program: number };
}

/** Resets every process's high-water mark and notes what each holds now. */
function watchPeaks(pids: number[]): PeakWatch {
  const before = new Map<number, number>();
  for (const pid of pids) {
    try {
      writeFileSync(`/proc/${pid}/clear_refs`, '5');
      before.set(pid, statusKb(pid, 'VmRSS'));
    } catch {
      // a process that ended
    }
  }
  return {
    stop() {
      let renderer = 0;
      let program = 0;
      for (const [pid, rss] of before) {
        try {
          const growth = statusKb(pid, 'VmHWM') - rss;
          program += growth;
          if (isRenderer(pid)) renderer += growth;
        } catch {
          // a process that ended
        }
      }
      return { renderer, program };
    },
  };
}

// ---- runs ---------------------------------------------------------------------------

const probe = <T>(target: BoardTarget, call: string) => target.evaluate<T>(`window.webmProbes.${call}`);

async function chooseFile(target: BoardTarget, path: string): Promise<void> {
  await probe(target, 'addFileInput()');
  const { result } = await target.send<{ result: { objectId?: string } }>('Runtime.evaluate', {
    expression: `document.getElementById(${JSON.stringify(INPUT_ID)})`,
  });
  await target.send('DOM.setFileInputFiles', { files: [path], objectId: result.objectId });
}

async function measure(target: BoardTarget, path: string): Promise<void> {
  await chooseFile(target, path);
  const times: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    const peaks = watchPeaks(target.processIds());
    const t = await probe<WebmTiming>(target, `timePatch(${DURATION_MS})`);
    const { renderer, program } = peaks.stop();
    times.push(t.ms);
    if (run === 0) {
      console.log(`  ${mb(t.inputBytes)} in, ${mb(t.outputBytes)} out; the tail is the recording's: ${t.sameTail}`);
      console.log(`  head ${t.head}`);
    }
    console.log(
      `  run ${run + 1}: ${ms(t.ms)}, peak memory growth: renderer ${mb(renderer)}, whole program ${mb(program)}; ` +
        `JS heap ${mb(t.heapBefore)} → ${mb(t.heapPeak)} at its peak; engine memory ${mb(t.engineBytes)}`,
    );
  }
  console.log(`  median ${ms(median(times))} (target under 1 s, under 64 MB)`);
}

async function main(): Promise<void> {
  const folder = mkdtempSync(join(tmpdir(), 'quillex-webm-bench-'));
  try {
    const path = join(folder, 'live-recording.webm');
    const started = Date.now();
    writeRecording(path, FRAME_BYTES);
    console.log(`wrote ${path}: ${mb(FRAME_BYTES)} of frames in ${((Date.now() - started) / 1000).toFixed(1)} s`);
    const probes = `${await bundleProbes('webm-probes.ts', 'webmProbes')};window.webmProbes = webmProbes;`;
    await forEachPlace(TARGETS, probes, 'webmProbes', async (place) => {
      console.log(place.title);
      await withTarget(place, (target) => measure(target, path));
    });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

await main();
