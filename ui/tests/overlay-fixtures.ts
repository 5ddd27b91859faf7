// Strokes and pages for the overlay tests: deterministic, with fields the
// board does not know, so tests show that those travel along.
import type { PageRecord, StrokeRecord, StrokeSample } from '../src/model/records';

export function sample(i: number): StrokeSample {
  return { x: i, y: i * 2, time: 1000 + i, pressure: 0.5, tiltX: 0, tiltY: 0, pointerType: 'pen', velocity: 0.1 * i };
}

export function stroke(id: string, count: number, fields: Record<string, unknown> = {}): StrokeRecord {
  return {
    id, style: 'pen', color: '#1d1d1f', size: 3,
    points: Array.from({ length: count }, (_, i) => sample(i)),
    rawPoints: [], futureField: { kept: true }, ...fields,
  };
}

/** A page of `count` strokes with awkward numbers and unknown fields on every level. */
export function generatedPage(count: number, samples = 12): PageRecord {
  const strokes = Array.from({ length: count }, (_, s) => {
    const record = stroke(`s${s}`, samples, { pressureEnabled: s % 2 === 0, note: s % 3 ? undefined : 'π "引号" \\ \n' });
    record.points[0] = { ...record.points[0], x: -0, y: NaN, pressure: Infinity, extra: [1, undefined, -0] };
    return record;
  });
  return {
    id: 'page-1', paper: 'grid', background: 'white', height: 1600.5, autoBlankPageAdded: false,
    strokes, shapes: [{ id: 'sh1', type: 'rect', x: 1, y: 2, width: 3, height: 4, rotation: -0, color: '#f00', size: 2 }],
    imports: [{ assetId: 'a', name: 'n', type: 'image', sourcePixelWidth: 1, sourcePixelHeight: 1, x: 0, y: 0, width: 1, height: 1 }],
    pageNote: { nested: [NaN, -0, 1e21, 'end'] }, dropped: undefined,
  };
}
