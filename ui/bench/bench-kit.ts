// Pieces the page benchmarks share: statistics, bundling in-page probes for
// the built page, and reading V8 CPU profiles. Nothing here times anything.
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

export const UI_ROOT = fileURLToPath(new URL('..', import.meta.url));

/** The q-quantile of the values, interpolated; NaN for none. */
export function quantile(values: number[], q: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  if (!sorted.length) return NaN;
  const at = (sorted.length - 1) * q;
  const low = Math.floor(at);
  return sorted[low] + (sorted[Math.ceil(at)] - sorted[low]) * (at - low);
}

export const median = (values: number[]) => quantile(values, 0.5);

/**
 * A probes module as one classic script for the built page, which exposes none
 * of its modules; it sets `window[globalName]`.
 */
export async function bundleProbes(file: string, globalName: string): Promise<string> {
  const result = await build({
    configFile: false,
    root: UI_ROOT,
    logLevel: 'silent',
    build: {
      write: false,
      minify: false,
      lib: { entry: fileURLToPath(new URL(file, import.meta.url)), formats: ['iife'], name: globalName },
    },
  });
  const output = (Array.isArray(result) ? result[0] : result) as { output?: { type: string; code?: string }[] };
  const chunk = output.output?.find((item) => item.type === 'chunk');
  if (!chunk?.code) throw new Error(`${file} did not bundle`);
  return chunk.code;
}

/** The parts of a DevTools CPU profile (Profiler.stop) that self time needs. */
interface CpuProfile {
  nodes: { id: number; callFrame: { functionName: string; url: string; lineNumber: number } }[];
  samples?: number[];
  timeDeltas?: number[];
}

/** Adds a CPU profile's self time per function (ms) to `self`. */
export function addSelfTime(self: Map<string, number>, profile: CpuProfile): void {
  const names = new Map<number, string>();
  for (const node of profile.nodes) {
    const frame = node.callFrame;
    const file = frame.url.split('/').pop()?.split('?')[0] ?? '';
    names.set(node.id, frame.url ? `${frame.functionName || '(anonymous)'} ${file}:${frame.lineNumber + 1}` : frame.functionName || '(native)');
  }
  const samples = profile.samples ?? [];
  const deltas = profile.timeDeltas ?? [];
  for (let i = 0; i < samples.length; i++) {
    const name = names.get(samples[i]) ?? '?';
    self.set(name, (self.get(name) ?? 0) + (deltas[i + 1] ?? 0) / 1000);
  }
}

/** A DevTools command sender: a CDP session's or a benchmark target's. */
export type SendCommand = (method: string, params?: object) => Promise<unknown>;

/** Something to profile: made ready outside the profile, then run inside it. */
export interface ProfiledRun {
  prepare?: () => Promise<unknown>;
  run: () => Promise<unknown>;
}

/** Runs `probe` under the V8 sampling profiler `runs` times and prints the functions with the most self time. */
export async function printProfile(send: SendCommand, label: string, probe: ProfiledRun, runs = 6): Promise<void> {
  await send('Profiler.enable');
  await send('Profiler.setSamplingInterval', { interval: 50 });
  const self = new Map<string, number>();
  for (let run = 0; run < runs; run++) {
    await probe.prepare?.();
    await send('Profiler.start');
    await probe.run();
    const { profile } = (await send('Profiler.stop')) as { profile: CpuProfile };
    addSelfTime(self, profile);
  }
  // "(program)" is the browser's own work outside script: style, layout, paint, message encoding.
  const busy = [...self].filter(([name]) => name !== '(idle)');
  const total = busy.reduce((sum, [, ms]) => sum + ms, 0);
  console.log(`\nprofile: ${label} (${runs} runs, ${(total / runs).toFixed(1)} ms a run on the page's thread, top self time)`);
  for (const [name, ms] of busy.sort((a, b) => b[1] - a[1]).slice(0, 12)) {
    console.log(`  ${(ms / runs).toFixed(2).padStart(8)} ms  ${((100 * ms) / total).toFixed(1).padStart(5)}%  ${name}`);
  }
}
