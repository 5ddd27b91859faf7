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
