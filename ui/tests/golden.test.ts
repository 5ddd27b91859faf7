// The page's engine.wasm must draw the same bytes as the native engine
// (which recorded engine/tests/golden/expected.json).
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, test } from 'vitest';
import { getStrokePathData, InkGesture, type RawSample, type StrokeRecord } from '../src/ink/engine';
import { loadEngine } from './engine-load';

const golden = (name: string) =>
  JSON.parse(readFileSync(fileURLToPath(new URL(`../../engine/tests/golden/${name}`, import.meta.url)), 'utf8'));
const input = golden('strokes.json') as {
  strokes: Record<string, StrokeRecord>;
  gestures: Record<string, { options: ConstructorParameters<typeof InkGesture>[0]; raw: RawSample[] }>;
};
const expected = golden('expected.json') as {
  strokes: Record<string, { complete: string; live: string }>;
  gestures: Record<string, number[][]>;
};

beforeAll(loadEngine);

describe('engine.wasm matches the native engine byte for byte', () => {
  test.each(Object.keys(expected.strokes))('%s', (name) => {
    const stroke = input.strokes[name];
    expect(getStrokePathData(stroke, true)).toBe(expected.strokes[name].complete);
    expect(getStrokePathData(stroke, false)).toBe(expected.strokes[name].live);
  });

  test('nib strokes drawn sample by sample end with the recorded in-progress path', () => {
    for (const name of ['fountain-pen', 'pencil-version-2', 'round-nib-version-1']) {
      const record = input.strokes[name];
      const growing: StrokeRecord = { ...record, points: [] };
      for (const point of record.points ?? []) {
        growing.points!.push(point);
        getStrokePathData(growing, false);
      }
      expect(getStrokePathData(growing, false)).toBe(expected.strokes[name].live);
    }
  });

  test.each(Object.keys(expected.gestures))('gesture %s', (name) => {
    const { options, raw } = input.gestures[name];
    const gesture = new InkGesture(options);
    raw.forEach((sample, i) => {
      if (i === 0) gesture.begin(sample);
      else if (i === raw.length - 1) gesture.finish(sample);
      else gesture.add(sample);
    });
    const points = gesture.stroke.points.map((p) => [p.x, p.y, p.time, p.pressure, p.tiltX, p.tiltY, p.velocity]);
    expect(points).toEqual(expected.gestures[name]);
    expect(gesture.stroke.rawPoints).toEqual(raw);
  });
});
