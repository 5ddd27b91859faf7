// Small checks shared by the code that reads stored boards.

export type Stored = Record<string, unknown>;

export const isRecord = (value: unknown): value is Stored =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
export const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
export const isNonEmptyString = (value: unknown): value is string => typeof value === 'string' && value !== '';
export const numberOr = (value: unknown, fallback: number): number => (isNumber(value) ? value : fallback);

/** A new list holding only the object entries: a null stroke would break every painter. */
export function objectList<T>(value: unknown): T[] {
  return Array.isArray(value) ? (value.filter(isRecord) as unknown as T[]) : [];
}

const isObject = (value: unknown): value is object => typeof value === 'object' && value !== null;

/** Whether none of the values directly inside `node` is an object or a list. */
function holdsOnlyPlainValues(node: object): boolean {
  if (Array.isArray(node)) {
    for (let i = 0; i < node.length; i++) if (isObject(node[i])) return false;
    return true;
  }
  const fields = node as Stored;
  for (const key in fields) if (isObject(fields[key])) return false;
  return true;
}

/**
 * Whether `value` nests at most `limit` levels of objects and lists: a
 * number or text is 0 levels, `{}` and `[1, 2]` are 1, `[{ x: 1 }]` is 2.
 *
 * Copying a board (into the database, to the store's worker, as JSON text)
 * recurses once per level and runs out of stack a few thousand levels down,
 * so a value nested that deeply cannot be stored again. This walk keeps its
 * own stack and stops as soon as it passes the limit, so it answers for a
 * value of any depth; a value that contains itself counts as too deep.
 * Samples and other objects of plain values are checked where they are met,
 * and a part shared by several owners is walked again only when it is met
 * deeper than before, so the walk stays linear on boards as they are stored.
 */
export function nestsWithin(value: unknown, limit: number): boolean {
  if (!isObject(value)) return true;
  if (limit < 1) return false;
  const nodes: object[] = [value];
  const depths: number[] = [1];
  let deepestVisit: Map<object, number> | null = null;
  while (nodes.length > 0) {
    const node = nodes.pop() as object;
    const depth = depths.pop() as number;
    if (depth > 1) {
      // Only parts met below the top can be met again; most values never get here.
      deepestVisit ??= new Map();
      const seen = deepestVisit.get(node);
      if (seen !== undefined && seen >= depth) continue;
      deepestVisit.set(node, depth);
    }
    const children = Array.isArray(node) ? node : Object.values(node);
    for (let i = 0; i < children.length; i++) {
      const child: unknown = children[i];
      if (!isObject(child)) continue;
      if (depth + 1 > limit) return false;
      if (holdsOnlyPlainValues(child)) continue;
      nodes.push(child);
      depths.push(depth + 1);
    }
  }
  return true;
}
