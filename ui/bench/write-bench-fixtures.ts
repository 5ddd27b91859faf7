// Writes the stroke records the engine benchmarks read, so that the native
// and the WebAssembly figures are taken on the very same strokes:
//   build/fixtures/strokes.json  one round-brush and one fountain pen stroke
//                                of 100, 1,000 and 10,000 samples
//   build/fixtures/page.json     a page of 2,000 pen strokes of 120 samples
// Run from ui/: npx vite-node bench/write-bench-fixtures.ts
// The strokes come from the shared generator only, which runs them through
// the real InkGesture (hence the engine is loaded first).
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { initInkEngine, type StrokeRecord } from '../src/ink/engine';
import { generatePage, generateStroke } from './stroke-generator';

const FIXTURE_DIR = fileURLToPath(new URL('../../build/fixtures/', import.meta.url));
const STROKE_LENGTHS = [100, 1000, 10000] as const;
const PAGE_SEED = 7;

/** Fixture names: "round-1000", "fountain-100", ... */
function strokeName(brush: 'round' | 'fountain', samples: number): string {
  return `${brush}-${samples}`;
}

await initInkEngine(readFileSync(fileURLToPath(new URL('../public/engine.wasm', import.meta.url))));

const strokes: Record<string, StrokeRecord> = {};
for (const samples of STROKE_LENGTHS) {
  // A seed per length keeps each stroke stable when another length is added.
  strokes[strokeName('round', samples)] = generateStroke({ seed: samples, samples, brush: 'round' });
  strokes[strokeName('fountain', samples)] = generateStroke({ seed: samples + 1, samples, brush: 'fountain' });
}
const page = generatePage(PAGE_SEED);

mkdirSync(FIXTURE_DIR, { recursive: true });
writeFileSync(`${FIXTURE_DIR}strokes.json`, JSON.stringify({ strokes }) + '\n');
writeFileSync(`${FIXTURE_DIR}page.json`, JSON.stringify({ strokes: page }) + '\n');
const counts = Object.entries(strokes).map(([name, s]) => `${name}: ${s.points?.length ?? 0} points`);
console.log(`wrote ${FIXTURE_DIR}strokes.json (${counts.join(', ')})`);
console.log(`wrote ${FIXTURE_DIR}page.json (${page.length} strokes)`);
