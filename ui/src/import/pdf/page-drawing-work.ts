// How much drawing a PDF page asks for, counted before any of it is drawn.
// pdf.js parses a page in its worker but draws it on the board's thread, and
// it merges a run of path operators into one drawing step that cannot be
// interrupted: a page of five million rectangles held the board for minutes.

/** Most drawing work a page may take: operators, path segments and glyphs together. */
export const MAX_PAGE_DRAWING_WORK = 2_000_000;

/** The operator codes whose arguments hold many drawing steps each. */
export interface DrawingOperators {
  constructPath: number;
  showText: number;
}

export interface OperatorList {
  fnArray: ArrayLike<number>;
  argsArray: ArrayLike<unknown>;
}

const lengthOf = (value: unknown): number =>
  value && typeof (value as ArrayLike<unknown>).length === 'number' ? (value as ArrayLike<unknown>).length : 0;

/** The page's drawing work: one per operator, plus one per path segment and per glyph shown. */
export function measureDrawingWork(list: OperatorList, operators: DrawingOperators): number {
  let work = list.fnArray.length;
  for (let index = 0; index < list.fnArray.length; index++) {
    const code = list.fnArray[index];
    if (code !== operators.constructPath && code !== operators.showText) continue;
    const args = list.argsArray[index] as ArrayLike<unknown> | null;
    work += lengthOf(args?.[0]);
  }
  return work;
}
