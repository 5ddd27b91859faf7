// The order an exported page is painted in, back to front: the paper's
// colour, its pattern, the imported pictures, the shapes, and the ink on top,
// so that writing over an imported page or a shape stays readable in the PNG
// just as on screen. The plan only names what goes where; the painter draws
// each step in page units, so the plan holds no pixels and no canvas.

import { getShownPaper } from '../model/paper';
import type { ImportItem, PageRecord, ShapeRecord, StrokeRecord } from '../model/records';

export type ExportPaintStep =
  | { kind: 'paper'; color: string; width: number; height: number }
  | { kind: 'pattern'; style: string; color: string; width: number; height: number }
  | { kind: 'import'; item: ImportItem }
  | { kind: 'shapes'; shapes: ShapeRecord[] }
  | { kind: 'stroke'; stroke: StrokeRecord };

type ExportedPage = Pick<PageRecord, 'paper' | 'background' | 'strokes' | 'shapes' | 'imports'>;

// A page loaded from an older or damaged board may lack a list; it then has nothing of that kind.
const listOf = <T>(value: readonly T[] | undefined): readonly T[] => (Array.isArray(value) ? value : []);

/**
 * The steps that paint `page`, a page of `width` × `height` page units, in
 * order. Import items and strokes keep their list order (later ones lie on
 * top); shapes are one step because they are drawn together. The paper is
 * the one the screen shows, older and unknown colour keys included.
 */
export function planExportPaint(page: ExportedPage, width: number, height: number): ExportPaintStep[] {
  const { style, color } = getShownPaper(page);
  const steps: ExportPaintStep[] = [
    { kind: 'paper', color: color.background, width, height },
    { kind: 'pattern', style, color: color.pattern, width, height },
  ];
  for (const item of listOf(page.imports)) steps.push({ kind: 'import', item });
  steps.push({ kind: 'shapes', shapes: [...listOf(page.shapes)] });
  for (const stroke of listOf(page.strokes)) steps.push({ kind: 'stroke', stroke });
  return steps;
}
