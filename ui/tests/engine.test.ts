// The engine wrapper: records in, records out, with the page's rules for
// identity caches, errors and odd field values.
import { beforeAll, describe, expect, test } from 'vitest';
import * as ink from '../src/ink/engine';
import type { RawSample, StrokeRecord, StrokeSample } from '../src/ink/engine';
import { readEngineTables } from '../src/ink/engine-tables';
import * as tables from '../src/ink/ink-tables';
import { instantiateEngine } from '../src/ink/wasm-module';
import { loadEngine } from './engine-load';

beforeAll(loadEngine);

const pen = (x: number, y: number, time: number, phase: string, pressure = 0.5): RawSample =>
  ({ x, y, time, phase, pressure, pointerType: 'pen', tiltX: 30, tiltY: 10 });

function penStroke(metadata: Record<string, unknown>, count = 30): StrokeRecord {
  const gesture = new ink.InkGesture({ metadata, stabilizerEnabled: false });
  gesture.begin(pen(10, 10, 0, 'down', 0.3));
  for (let i = 1; i < count; i++) gesture.add(pen(10 + i * 2.5, 10 + Math.sin(i / 3) * 6, i * 8, 'move', 0.3 + i / (2 * count)));
  gesture.finish(pen(10 + count * 2.5, 12, count * 8, 'up', 0));
  return gesture.stroke;
}

describe('tables', () => {
  test("the page and the engine share brush and ink-mode keys and numbers; labels are the page's", () => {
    const engine = readEngineTables();
    expect(engine.brushes.map((b) => b.key)).toEqual(Object.keys(tables.BRUSHES));
    for (const b of engine.brushes) {
      expect(Object.keys(b)).toEqual(['key', 'profile']);
      const profile = tables.getBrushProfile(b.key);
      expect([profile.nativeSizeMultiplier, profile.perfectFreehandSizeMultiplier, profile.perfectFreehandThinning]).toEqual(b.profile);
    }
    expect(engine.modes.map((m) => m.name)).toEqual(Object.keys(tables.INK_MODES));
    for (const m of engine.modes) {
      expect(Object.keys(m)).toEqual(['name', 'stabilizerEnabled', 'values']);
      const mode = tables.getInkMode(m.name);
      const filter = { ...tables.STABILIZER_DEFAULTS, ...mode.stabilizerOptions };
      const config = tables.MODE_CONFIG[m.name as tables.InkModeName];
      expect(mode.stabilizerEnabled).toBe(m.stabilizerEnabled);
      expect([filter.baseFrequency, filter.speedFrequency, filter.jitterDistance, filter.maxLag, config.streamline, config.smoothing]).toEqual(m.values);
    }
    expect(ink.GRAPHITE_GRAIN).toHaveLength(180);
    expect(ink.GRAPHITE_GRAIN[0].x.toFixed(6)).toBe('19.740896');
    expect(ink.getInkMode('nonsense').name).toBe('smooth');
    expect(ink.getInkMode('toString').name).toBe('smooth');
    expect(tables.getBrushProfile({ brush: 'marker' })).toBe(tables.BRUSH_PROFILES.round);
  });
});

describe('loading', () => {
  test("a module without the engine's functions is refused with the names it lacks", async () => {
    // A module that exports one page of memory and nothing else.
    const memoryOnly = new Uint8Array([
      0x00, 0x61, 0x73, 0x6d, 1, 0, 0, 0,
      5, 3, 1, 0, 1,
      7, 10, 1, 6, ...new TextEncoder().encode('memory'), 2, 0,
    ]);
    await expect(instantiateEngine(memoryOnly)).rejects.toThrowError(
      /^engine\.wasm lacks _initialize, qx_input, qx_output, .*qx_intersects_path, qx_webm_new, .*qx_webm_plan$/,
    );
  });
});

describe('InkGesture', () => {
  test('misuse throws the exact messages and changes nothing', () => {
    const gesture = new ink.InkGesture({ stabilizerEnabled: false });
    expect(() => gesture.add(pen(0, 0, 0, 'move'))).toThrowError(new Error('InkGesture is not active'));
    expect(() => gesture.finish(pen(0, 0, 0, 'up'))).toThrowError('InkGesture is not active');
    expect([gesture.started, gesture.stroke.rawPoints.length, gesture.stroke.points.length]).toEqual([false, 0, 0]);
    gesture.begin(pen(0, 0, 0, 'down'));
    expect(() => gesture.begin(pen(0, 0, 0, 'down'))).toThrowError(new Error('InkGesture has already begun'));
    expect([gesture.stroke.rawPoints.length, gesture.stroke.points.length]).toEqual([1, 1]);
    // Refused steps leave the engine's gesture as it was: the next step goes on from the first sample.
    gesture.add(pen(2, 0, 4, 'move'));
    expect(gesture.stroke.points.map((p) => p.x)).toEqual([0, 2]);
    gesture.finish(pen(5, 0, 8, 'up'));
    const points = gesture.stroke.points.length;
    expect(() => gesture.add(pen(9, 0, 16, 'move'))).toThrowError('InkGesture is not active');
    expect(() => gesture.finish(pen(9, 0, 16, 'up'))).toThrowError('InkGesture is not active');
    expect(() => gesture.begin(pen(9, 0, 16, 'down'))).toThrowError('InkGesture has already begun');
    expect([gesture.finished, gesture.stroke.rawPoints.length, gesture.stroke.points.length]).toEqual([true, 3, points]);
  });

  test('keeps metadata and raw samples whole, fills missing pointer type and time', () => {
    const gesture = new ink.InkGesture({ metadata: { id: 's1', color: '#112233', custom: { keep: true } } });
    const first = { x: 1, y: 2, phase: 'down', pressure: 0.4, extra: 'kept' } as RawSample;
    const before = performance.now();
    gesture.begin(first);
    const stroke = gesture.addMany([{ x: 30, y: 2, time: before + 40, phase: 'move' }]);
    expect(stroke).toMatchObject({ id: 's1', color: '#112233', custom: { keep: true } });
    expect(stroke.rawPoints[0]).toEqual(first);
    expect(stroke.rawPoints[0]).not.toBe(first);
    const [p0] = stroke.points;
    expect(p0.pointerType).toBe('mouse');
    expect(p0.pressure).toBe(0.48);
    expect(p0.time).toBeGreaterThanOrEqual(before);
    expect(Object.keys(p0)).toEqual(['x', 'y', 'time', 'pressure', 'tiltX', 'tiltY', 'pointerType', 'velocity']);
    // 29 units apart with the default 3.4-unit step: ceil(29 / 3.4) = 9 points follow.
    expect(stroke.points).toHaveLength(10);
  });

  test('a pen lifted with zero pressure keeps the pressure of the point before', () => {
    const stroke = penStroke({});
    const points = stroke.points!;
    expect(points[points.length - 1].pressure).toBe(points[points.length - 2].pressure);
    expect(points[points.length - 1].pressure).toBeGreaterThan(0.3);
  });
});

describe('engine choice', () => {
  const cases: [string, StrokeRecord, ink.StrokeEngineName][] = [
    ['new round stroke', { renderEngine: 'perfect-freehand-v1', style: 'pen', brush: 'round', brushVersion: 2 }, 'perfect-freehand'],
    ['round stroke of another engine', { renderEngine: 'native-v2', style: 'pen', brush: 'round', brushVersion: 1 }, 'nib'],
    ['round version 2 without engine', { style: 'pen', brush: 'round', brushVersion: 2 }, 'nib'],
    ['perfect-freehand marker style', { renderEngine: 'perfect-freehand-v1', style: 'marker', brush: 'round', brushVersion: 2 }, 'nib'],
    ['fountain', { renderEngine: 'native-v2', style: 'pen', brush: 'fountain', brushVersion: 2 }, 'nib'],
    ['brush version as text', { style: 'pen', brush: 'pencil', brushVersion: '1' }, 'nib'],
    ['marker of any version', { renderEngine: 'native-v2', style: 'marker', brush: 'marker', brushVersion: 9 }, 'native'],
    ['older stroke without brush', { style: 'pen' }, 'native'],
    ['unknown brush', { style: 'pen', brush: 'crayon', brushVersion: 2 }, 'native'],
    ['inherited key as brush', { style: 'pen', brush: 'toString', brushVersion: 2 }, 'native'],
    ['symbol version', { style: 'pen', brush: 'round', brushVersion: Symbol('v') }, 'native'],
  ];
  test.each(cases)('%s', (_name, stroke, engine) => {
    expect(ink.getStrokeEngine(stroke)).toBe(engine);
  });
});

describe('nib path cache', () => {
  const fountain = { style: 'pen', brush: 'fountain', brushVersion: 2, renderEngine: 'native-v2', size: 6 };
  // The path of a record the cache has never seen: built in one go.
  const fresh = (s: StrokeRecord, complete: boolean) => ink.getStrokePathData({ ...s, points: [...s.points!] }, complete);

  test('a growing stroke costs only its new samples and matches the whole build', () => {
    const done = penStroke(fountain);
    const growing: StrokeRecord = { ...fountain, points: [] as StrokeSample[] };
    let previous = '';
    for (const point of done.points!) {
      growing.points!.push(point);
      const path = ink.getStrokePathData(growing, false);
      expect(path.startsWith(previous)).toBe(true);
      previous = path;
    }
    expect(previous).toBe(fresh(done, false));
    // Committed, the fountain gains its pointed tail after the live path.
    const committed = ink.getStrokePathData(growing, true);
    expect(committed.startsWith(previous)).toBe(true);
    expect(committed.length).toBeGreaterThan(previous.length);
  });

  test.each([
    ['the point list is replaced', (s: StrokeRecord) => { s.points = [...s.points!]; }],
    ['the size changes', (s: StrokeRecord) => { s.size = 12; }],
    ['the brush changes', (s: StrokeRecord) => { s.brush = 'pencil'; }],
    ['points were removed', (s: StrokeRecord) => { s.points!.splice(5); }],
    ['the last consumed point was swapped', (s: StrokeRecord) => { s.points![s.points!.length - 1] = { ...s.points![0] }; }],
  ])('starts over when %s', (_why, change) => {
    const stroke = { ...penStroke(fountain) };
    ink.getStrokePathData(stroke, false);
    change(stroke);
    expect(ink.getStrokePathData(stroke, false)).toBe(fresh(stroke, false));
  });
});

describe('a stroke in progress drawn up to the pen', () => {
  const round = { style: 'pen', brush: 'round', brushVersion: 2, renderEngine: 'perfect-freehand-v1', size: 4, inkMode: 'smooth' };
  const fountain = { style: 'pen', brush: 'fountain', brushVersion: 2, renderEngine: 'native-v2', size: 6 };
  // Still being written: no release yet.
  function writing(metadata: Record<string, unknown>): StrokeRecord & { rawPoints: RawSample[] } {
    const gesture = new ink.InkGesture({ metadata });
    gesture.begin(pen(10, 10, 0, 'down'));
    for (let i = 1; i < 30; i++) gesture.add(pen(10 + i * 4, 10 + Math.sin(i / 4) * 8, i * 4, 'move'));
    return gesture.stroke;
  }
  const lifted = (stroke: StrokeRecord, after: RawSample[]) =>
    ink.getStrokePathData({ ...stroke, points: [...stroke.points!], rawPoints: [...stroke.rawPoints!, ...after] }, true);

  test('a round stroke drawn on to a release at its end looks as it would if the pen lifted there; the record is untouched', () => {
    const stroke = writing(round);
    const last = stroke.rawPoints[stroke.rawPoints.length - 1];
    const tail = { ...last, x: last.x + 6, y: last.y + 1, time: Number(last.time) + 16 };
    const lagging = ink.getStrokePathData(stroke, false);
    for (const after of [[ink.releaseAt(last)], [tail, ink.releaseAt(tail)]]) {
      const drawn = ink.getStrokePathData(stroke, false, after);
      expect(drawn).toBe(lifted(stroke, after));
      expect(drawn).not.toBe(lagging);
    }
    expect(stroke.rawPoints).toHaveLength(30);
    expect(stroke.rawPoints.every((r) => r.phase !== 'up')).toBe(true);
    expect(ink.getStrokePathData(stroke, false)).toBe(lagging);
  });

  test('a nib stroke is drawn from its stabilised points: samples after its own change nothing', () => {
    const stroke = writing(fountain);
    const last = stroke.rawPoints[stroke.rawPoints.length - 1];
    const path = ink.getStrokePathData(stroke, false);
    expect(ink.getStrokePathData(stroke, false, [{ ...last, x: last.x + 6 }, ink.releaseAt(last)])).toBe(path);
  });
});

describe('eraser hit tests', () => {
  const line = (size: number, brush?: string): StrokeRecord => ({
    size, style: 'pen', brush, brushVersion: brush ? 2 : undefined,
    points: Array.from({ length: 50 }, (_, i) => ({ x: i * 4, y: 100, time: i, pressure: 0.5, tiltX: 0, tiltY: 0, pointerType: 'mouse', velocity: 0 })),
  });
  const at = (x: number, y: number) => [{ x, y }];

  test.each([
    [2, 18.8],
    [8, 20.8],
  ])('an outline stroke of size %d is reached within %d units of its centre line', (size, reach) => {
    const stroke = line(size);
    expect(ink.strokeIntersectsEraserPath(stroke, at(100, 100 + reach - 0.01), 16.8)).toBe(true);
    expect(ink.strokeIntersectsEraserPath(stroke, at(100, 100 + reach + 0.01), 16.8)).toBe(false);
    expect(ink.strokeIntersectsEraserPath(stroke, [{ x: 300, y: 0 }, { x: 100, y: 100 + reach - 0.01 }], 16.8)).toBe(true);
  });

  test('two samples far apart on either side of a stroke erase it: the move between them counts', () => {
    for (const stroke of [line(2), line(8, 'fountain')]) {
      const swipe = [{ x: 100, y: 0 }, { x: 100, y: 200 }];
      expect(ink.strokeIntersectsEraserPath(stroke, swipe, 16.8)).toBe(true);
      expect(swipe.some((sample) => ink.strokeIntersectsEraserPath(stroke, [sample], 16.8))).toBe(false);
      // Beside the stroke's end, the same swipe reaches nothing.
      expect(ink.strokeIntersectsEraserPath(stroke, swipe.map((s) => ({ ...s, x: 196 + 30 })), 16.8)).toBe(false);
    }
  });

  test('centre-line bounds are cached per record and follow a replaced or longer point list', () => {
    const stroke = line(2);
    expect(ink.strokeIntersectsEraserPath(stroke, at(100, 100), 5)).toBe(true);
    stroke.points = stroke.points!.map((p) => ({ ...p, y: 500 }));
    expect(ink.strokeIntersectsEraserPath(stroke, at(100, 500), 5)).toBe(true);
    expect(ink.strokeIntersectsEraserPath(stroke, at(100, 100), 5)).toBe(false);
    stroke.points.push({ ...stroke.points[0], x: 1000 });
    expect(ink.strokeIntersectsEraserPath(stroke, at(1000, 500), 5)).toBe(true);
    expect(ink.strokeIntersectsEraserPath({ points: [] }, at(0, 0), 5)).toBe(false);
    expect(ink.getEraserPathBounds([{ x: 3, y: -1 }, { x: -2, y: 4 }])).toEqual({ minX: -2, minY: -1, maxX: 3, maxY: 4 });
  });

  test('a stroke larger than the engine memory so far crosses whole (the memory grows under the call)', () => {
    // 40 MB of samples: more than any other test sends, so the input buffer must grow for it.
    const points = Array.from({ length: 500_000 }, (_, i) => ({ x: i / 100, y: 7, time: i, pressure: 0.5, tiltX: 0, tiltY: 0, pointerType: 'mouse', velocity: 0 }));
    const huge: StrokeRecord = { size: 2, style: 'pen', points };
    expect(ink.strokeIntersectsEraserPath(huge, at(4999, 7), 1)).toBe(true);
    expect(ink.strokeIntersectsEraserPath(huge, at(5020, 7), 1)).toBe(false);
  });

  test('nib strokes reach as far as their nibs', () => {
    const stroke = line(8, 'fountain');
    // A mouse fountain nib at pressure 0.5 of size 8: rx = 4 * 0.83 * 1 = 3.32.
    expect(ink.strokeIntersectsEraserPath(stroke, at(100, 100 + 16.8 + 3.3), 16.8)).toBe(true);
    expect(ink.strokeIntersectsEraserPath(stroke, at(100, 100 + 16.8 + 3.4), 16.8)).toBe(false);
  });
});

describe('odd records never throw and never draw broken text', () => {
  const odd: [string, StrokeRecord][] = [
    ['no points at all', { style: 'pen' }],
    ['points that are not a list', { points: 'many' as unknown as StrokeSample[] }],
    ['holes and strings in the samples', { brush: 'fountain', brushVersion: 2, points: [null, { x: '1', y: 2 }, { x: 5, y: 5 }, undefined, { x: 9, y: 1 }] as unknown as StrokeSample[] }],
    ['huge coordinates', { style: 'marker', brush: 'marker', size: 1e300, points: [{ x: 1e300, y: -1e300 }, { x: -1e300, y: 1e300 }] as StrokeSample[] }],
    ['round stroke with raw samples of nothing', { renderEngine: 'perfect-freehand-v1', style: 'pen', brush: 'round', brushVersion: 2, points: [{ x: 1, y: 1 }] as StrokeSample[], rawPoints: [{} as RawSample, { x: NaN, y: Infinity } as RawSample] }],
  ];
  test.each(odd)('%s', (_name, stroke) => {
    for (const complete of [true, false]) {
      const path = ink.getStrokePathData(stroke, complete);
      expect(path).not.toMatch(/NaN|Infinity|undefined/);
    }
    expect(() => ink.strokeIntersectsEraserPath(stroke, [{ x: 1, y: 1 }], 10)).not.toThrow();
  });
});
