// Writes the stroke records both engine builds are checked against
// (engine/tests/golden/strokes.json). Run once when the set of cases changes:
//   npx vite-node bench/write-golden-strokes.ts
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { initInkEngine, type RawSample, type StrokeRecord } from '../src/ink/engine';
import { generateRawSamples, generateStroke } from './stroke-generator';

const target = fileURLToPath(new URL('../../engine/tests/golden/strokes.json', import.meta.url));
await initInkEngine(readFileSync(fileURLToPath(new URL('../public/engine.wasm', import.meta.url))));

const pen = (seed: number, samples = 40) => generateStroke({ seed, samples });
const cases: Record<string, StrokeRecord> = {
  'round-pen': pen(1),
  // Still being written: no release yet, so the live form keeps its lag.
  'round-pen-in-progress': { ...pen(24), rawPoints: pen(24).rawPoints?.slice(0, -1) },
  'round-mouse': generateStroke({ seed: 2, samples: 40, pointerType: 'mouse' }),
  'round-touch-pressure-off': { ...generateStroke({ seed: 3, samples: 30, pointerType: 'touch' }), pressureEnabled: false },
  'round-raw-mode': { ...pen(4), inkMode: 'raw' },
  'round-board-mode-no-raw': { ...pen(5), inkMode: 'board', rawPoints: [] },
  'round-tap': { ...pen(6, 2), points: pen(6, 2).points?.slice(0, 1) },
  'round-nib-older-engine': { ...pen(7), renderEngine: 'native-v2' },
  'round-nib-version-1': { ...pen(8), brushVersion: 1, renderEngine: undefined },
  'fountain-pen': generateStroke({ seed: 9, samples: 40, brush: 'fountain' }),
  'fountain-mouse': generateStroke({ seed: 10, samples: 40, brush: 'fountain', pointerType: 'mouse' }),
  'fountain-version-1': { ...generateStroke({ seed: 11, samples: 30, brush: 'fountain' }), brushVersion: 1 },
  'pencil-version-2': { ...pen(12), brush: 'pencil', renderEngine: 'native-v2' },
  'pencil-version-1-string': { ...pen(13), brush: 'pencil', brushVersion: '1', renderEngine: 'native-v2' },
  'marker-pen': generateStroke({ seed: 14, samples: 40, brush: 'marker', size: 18 }),
  'marker-mouse': generateStroke({ seed: 15, samples: 40, brush: 'marker', pointerType: 'mouse', size: 18 }),
  'old-pen-no-brush': { ...pen(16), brush: undefined, brushVersion: undefined, renderEngine: undefined, engineVersion: 1, stabilizationVersion: undefined },
  'old-stabilization-2': { ...pen(17), brush: undefined, brushVersion: undefined, renderEngine: undefined, engineVersion: 1, stabilizationVersion: 2 },
  'old-pencil-style': { ...pen(18), style: 'pencil', brush: undefined, brushVersion: undefined, renderEngine: undefined, engineVersion: 1, stabilizer: false },
  'old-single-point': { ...pen(19, 1), brush: undefined, brushVersion: undefined, renderEngine: undefined, engineVersion: 1 },
  'old-two-points': { ...pen(20, 2), brush: undefined, brushVersion: undefined, renderEngine: undefined, engineVersion: 1 },
  'no-style-no-size': { ...pen(21), style: undefined, size: 'big', brush: undefined, brushVersion: undefined, renderEngine: undefined },
  'empty': { ...pen(22), points: [], rawPoints: [] },
};
// Stored garbage: missing and broken fields inside the samples.
const broken = pen(23, 20);
broken.points = broken.points!.map((p, i) =>
  i % 5 === 1 ? { ...p, pressure: undefined, velocity: 'fast', tiltX: null } : i % 7 === 3 ? { ...p, x: null } : p,
) as StrokeRecord['points'];
broken.rawPoints = broken.rawPoints!.map((r, i) => (i === 4 ? ({ ...r, y: 'NaN' } as unknown as RawSample) : r));
cases['broken-samples'] = broken;

const gestures = {
  'pen-smooth': { options: { stabilizerOptions: { baseFrequency: 4.5, speedFrequency: 52, jitterDistance: 0.5, maxLag: 1.35 }, visualScale: 1.5 }, raw: generateRawSamples({ seed: 30, samples: 60 }) },
  'mouse-board': { options: { visualScale: 0.8 }, raw: generateRawSamples({ seed: 31, samples: 60, pointerType: 'mouse' }) },
  'touch-raw-pressure-off': { options: { stabilizerEnabled: false, pressureEnabled: false }, raw: generateRawSamples({ seed: 32, samples: 40, pointerType: 'touch' }) },
};

writeFileSync(target, JSON.stringify({ strokes: cases, gestures }) + '\n');
console.log(`wrote ${Object.keys(cases).length} strokes and ${Object.keys(gestures).length} gestures to ${target}`);
