// The one interface every tool of the writing surface implements. The
// pointer path (input/) owns the pointer: it turns events into page-unit
// samples, keeps one gesture at a time and tells the active tool how the
// gesture goes. A tool owns its gesture and changes the board only through
// one model edit per gesture.
import type { RawSample } from '../model/records';
import type { ToolName } from './tool-settings';

/** How a gesture ended from outside: ended where it was, or dropped. */
export type AbortMode = 'finish' | 'drop';

export interface Tool {
  readonly name: ToolName;
  /** The writing surface's cursor while this tool is active. */
  readonly cursor: string;
  /** A press on the writing surface; answers whether a gesture started. */
  down(sample: RawSample, event: PointerEvent): boolean;
  /**
   * Samples taken inside the writing surface, oldest first; `predicted`: where
   * the platform expects the pointer next (for drawing only, often none).
   */
  move(samples: RawSample[], event: PointerEvent, predicted: RawSample[]): void;
  /** The release; `final` is the last sample (phase "up"), or null when none was taken. */
  up(final: RawSample | null, event: PointerEvent): void;
  /** The platform cancelled the pointer or took its capture away (phase "cancel"). */
  cancel(final: RawSample | null, event: PointerEvent): void;
  /**
   * The gesture ends without its pointer: a tool switch, a page switch,
   * undo, another board. "finish" ends it where it was; "drop" leaves
   * nothing half-made behind.
   */
  abort(mode: AbortMode): void;
}
