import { describe, expect, test } from 'vitest';
import { PAPER_COLORS } from '../src/model/paper';
import { type ImportItem, type ShapeRecord, type StrokeRecord, createBlankPage } from '../src/model/records';
import { planExportPaint } from '../src/output/export-paint-plan';

const stroke = (id: string): StrokeRecord =>
  ({ id, style: 'pen', color: '#000', size: 3, points: [], rawPoints: [] }) as StrokeRecord;
const shape = (id: string): ShapeRecord =>
  ({ id, type: 'rect', x: 0, y: 0, width: 10, height: 10, rotation: 0, color: '#000', size: 2 }) as ShapeRecord;
const item = (assetId: string): ImportItem => ({
  assetId,
  name: `${assetId}.png`,
  type: 'image/png',
  sourcePixelWidth: 10,
  sourcePixelHeight: 10,
  x: 0,
  y: 0,
  width: 10,
  height: 10,
});

describe('planExportPaint', () => {
  test('paints paper, pattern, imports, shapes, then strokes, keeping list order', () => {
    const page = {
      ...createBlankPage(),
      background: 'chalkboard',
      paper: 'grid',
      strokes: [stroke('s1'), stroke('s2')],
      shapes: [shape('r1'), shape('r2')],
      imports: [item('a'), item('b')],
    };
    const steps = planExportPaint(page, 1400, 3150);
    expect(steps.map((step) => step.kind)).toEqual(['paper', 'pattern', 'import', 'import', 'shapes', 'stroke', 'stroke']);
    expect(steps[0]).toEqual({ kind: 'paper', color: '#1f4a3a', width: 1400, height: 3150 });
    expect(steps[1]).toEqual({ kind: 'pattern', style: 'grid', color: '#416a5a', width: 1400, height: 3150 });
    expect(steps.flatMap((step) => (step.kind === 'import' ? [step.item.assetId] : []))).toEqual(['a', 'b']);
    expect(steps.flatMap((step) => (step.kind === 'shapes' ? step.shapes.map((s) => s.id) : []))).toEqual(['r1', 'r2']);
    expect(steps.flatMap((step) => (step.kind === 'stroke' ? [step.stroke.id] : []))).toEqual(['s1', 's2']);
  });

  test.each([
    // The paper the screen shows: older keys as their current ones, unknown keys as white.
    ['ivory', PAPER_COLORS.white],
    ['slate', PAPER_COLORS.chalkboard],
    ['sand', PAPER_COLORS.sand],
    ['a colour from a newer board', PAPER_COLORS.white],
    ['constructor', PAPER_COLORS.white],
  ])('the paper colour %s', (background, entry) => {
    const [paper, pattern] = planExportPaint({ ...createBlankPage(), background }, 100, 100);
    expect(paper).toMatchObject({ kind: 'paper', color: entry.background });
    expect(pattern).toMatchObject({ kind: 'pattern', color: entry.pattern });
  });

  test('a page without lists still gets its paper and an empty shape step', () => {
    const damaged = { paper: 'dots', background: 'white' } as unknown as Parameters<typeof planExportPaint>[0];
    expect(planExportPaint(damaged, 100, 100).map((step) => step.kind)).toEqual(['paper', 'pattern', 'shapes']);
  });
});
