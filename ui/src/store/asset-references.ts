// Which stored assets a board could still need. A board names an asset by its
// key (an import item's `assetId` today); rather than knowing every field that
// may do so, in this version, an older one or a damaged record, any text
// anywhere in a board (a value or a field name) that equals an asset's key
// counts as a reference. That keeps too much at worst, never too little.
import type { BoardState } from '../model/records';

const isObject = (value: unknown): value is object => typeof value === 'object' && value !== null;

/**
 * Calls `visit` with every text inside `values` (values and field names)
 * until it answers true. The walk keeps its own stack and visits each object
 * once, so a value of any depth, or one that contains itself, is walked
 * without running out of stack.
 */
export function visitTexts(values: readonly unknown[], visit: (text: string) => boolean | void): void {
  const seen = new Set<object>();
  const stack: unknown[] = [...values];
  while (stack.length > 0) {
    const value = stack.pop();
    if (typeof value === 'string') {
      if (visit(value)) return;
      continue;
    }
    // Numbers, blobs and typed arrays name nothing.
    if (!isObject(value) || seen.has(value) || ArrayBuffer.isView(value) || value instanceof Blob) continue;
    seen.add(value);
    if (value instanceof Map) {
      for (const [key, entry] of value) stack.push(key, entry);
    } else if (value instanceof Set) {
      for (const entry of value) stack.push(entry);
    } else {
      // Present entries only: a damaged list may claim a length of billions.
      const list = Array.isArray(value);
      for (const key of Object.keys(value)) {
        if (!list && visit(key)) return;
        stack.push((value as Record<string, unknown>)[key]);
      }
    }
  }
}

/** The members of `keys` that occur as a text anywhere inside `values`. */
export function referencedKeys(values: readonly unknown[], keys: ReadonlySet<string>): Set<string> {
  const found = new Set<string>();
  visitTexts(values, (text) => {
    if (keys.has(text)) found.add(text);
    return found.size === keys.size;
  });
  return found;
}

/** Every text of a board but its strokes' (strokes name no asset, and they are most of a board). */
export function textsOfBoard(board: BoardState): Set<string> {
  const texts = new Set<string>();
  const pages = Array.isArray(board.pages) ? board.pages.map((page) => ({ ...page, strokes: [] })) : board.pages;
  visitTexts([{ ...board, pages }], (text) => {
    texts.add(text);
  });
  return texts;
}
