// Tool sizes and pen brushes: the ranges and defaults every control and the
// preferences record share.

export const MIN_TOOL_SIZE = 1;
export const MAX_TOOL_SIZE = 24;

export const DEFAULT_TOOL_SIZES: Readonly<{ pen: number; marker: number; shape: number; eraser: number }> =
  Object.freeze({ pen: 2, marker: 8, shape: 2, eraser: 24 });

export const PEN_BRUSHES = ['round', 'fountain', 'marker'] as const;
export type PenBrush = (typeof PEN_BRUSHES)[number];

/** Remembered size per tool key ("pen", "marker", "shape", "eraser", or any other tool name). */
export type ToolSizes = Record<string, number>;

export function clampSize(value: number): number {
  return Math.round(Math.min(MAX_TOOL_SIZE, Math.max(MIN_TOOL_SIZE, value)));
}

/**
 * A size set from the slider or the −/+ buttons: whole units within the
 * tool range, where nothing usable (or 0) means the thinnest size.
 */
export function clampToolSize(value: unknown): number {
  return clampSize(Number(value) || MIN_TOOL_SIZE);
}
