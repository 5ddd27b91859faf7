// Deterministic handwriting for benchmarks and fixtures: pen strokes made the
// way the pen pipeline makes them (raw samples at 120 Hz through an
// InkGesture, with the metadata of a new round-brush stroke).
import { InkGesture, type RawSample, type StrokeRecord } from '../src/ink/engine';

/** Small linear congruential generator: the same seed gives the same page. */
export function makeRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

export interface GeneratedStrokeOptions {
  seed: number;
  samples: number;
  x?: number;
  y?: number;
  brush?: 'round' | 'fountain' | 'marker';
  pointerType?: 'pen' | 'mouse' | 'touch';
  size?: number;
}

const SAMPLE_INTERVAL_MS = 1000 / 120;

/** Raw samples of one wandering, pressure-varying stroke. */
export function generateRawSamples(options: GeneratedStrokeOptions): RawSample[] {
  const random = makeRandom(options.seed);
  const pointerType = options.pointerType ?? 'pen';
  let x = options.x ?? 100;
  let y = options.y ?? 100;
  let heading = random() * Math.PI * 2;
  const speed = 0.05 + random() * 0.07; // page units per ms: handwriting-sized strokes
  const raws: RawSample[] = [];
  for (let i = 0; i < options.samples; i++) {
    const t = i / Math.max(1, options.samples - 1);
    heading += (random() - 0.5) * 0.9 + Math.sin(i / 9) * 0.12;
    if (i > 0) {
      x += Math.cos(heading) * speed * SAMPLE_INTERVAL_MS;
      y += Math.sin(heading) * speed * SAMPLE_INTERVAL_MS * 0.6;
    }
    const last = i === options.samples - 1;
    raws.push({
      x,
      y,
      pressure: pointerType === 'pen' ? (last ? 0 : 0.25 + 0.6 * Math.sin(Math.PI * t) + (random() - 0.5) * 0.1) : last ? 0 : 0.5,
      tiltX: pointerType === 'pen' ? Math.round(20 + random() * 20) : 0,
      tiltY: pointerType === 'pen' ? Math.round(-10 + random() * 20) : 0,
      pointerType,
      time: 1000 + i * SAMPLE_INTERVAL_MS,
      phase: i === 0 ? 'down' : last ? 'up' : 'move',
    });
  }
  return raws;
}

const BRUSH_METADATA = {
  round: { style: 'pen', brush: 'round', renderEngine: 'perfect-freehand-v1', renderVersion: 1 },
  fountain: { style: 'pen', brush: 'fountain', renderEngine: 'native-v2' },
  marker: { style: 'marker', brush: 'marker', renderEngine: 'native-v2' },
} as const;

/** One committed stroke record. */
export function generateStroke(options: GeneratedStrokeOptions): StrokeRecord {
  const brush = options.brush ?? 'round';
  const pointerType = options.pointerType ?? 'pen';
  const { renderVersion, ...look } = BRUSH_METADATA[brush] as { renderVersion?: number } & Record<string, unknown>;
  const metadata: Record<string, unknown> = {
    id: `stroke-${options.seed}`,
    style: look.style,
    color: '#1f2937',
    size: options.size ?? 4,
    stabilizer: true,
    inkMode: 'smooth',
    rawPointVersion: 2,
    engineVersion: pointerType === 'pen' ? 2 : 1,
    stabilizationVersion: 3,
    inkPipelineVersion: 2,
    pressureEnabled: true,
    brushVersion: 2,
    brush: look.brush,
    renderEngine: look.renderEngine,
  };
  if (renderVersion !== undefined) metadata.renderVersion = renderVersion;
  const gesture = new InkGesture({
    metadata,
    stabilizerOptions: { baseFrequency: 4.5, speedFrequency: 52, jitterDistance: 0.5, maxLag: 1.35 },
    visualScale: 1,
  });
  const raws = generateRawSamples(options);
  raws.forEach((raw, i) => {
    if (i === 0) gesture.begin(raw);
    else if (i === raws.length - 1) gesture.finish(raw);
    else gesture.add(raw);
  });
  return { ...gesture.stroke, completed: true };
}

/**
 * A page of handwriting: `count` strokes in lines across a page 1200 units
 * wide; with `fountainEvery` n, every n-th stroke is written with the fountain pen.
 */
export function generatePage(seed: number, count = 2000, samples = 120, fountainEvery = 0): StrokeRecord[] {
  const random = makeRandom(seed);
  const strokes: StrokeRecord[] = [];
  for (let i = 0; i < count; i++) {
    const column = i % 20;
    const row = Math.floor(i / 20);
    strokes.push(
      generateStroke({
        seed: seed * 100003 + i,
        samples,
        x: 40 + column * 56 + random() * 10,
        y: 60 + row * 48 + random() * 8,
        size: 2 + Math.floor(random() * 6),
        brush: fountainEvery > 0 && i % fountainEvery === 0 ? 'fountain' : 'round',
      }),
    );
  }
  return strokes;
}
