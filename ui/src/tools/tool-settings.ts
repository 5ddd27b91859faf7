// The active tool and what new ink is made of: brush, colour, size, ink mode,
// pressure. Plain state: the rail shows it, the tools read it, and every
// change that the user expects to find again after a restart is handed to
// `persist` (the preferences record).
import { DEFAULT_INK_MODE, PERFECT_FREEHAND_RENDER_ENGINE, type InkModeName } from '../ink/engine';
import { DEFAULT_TOOL_SIZES, clampToolSize, type PenBrush, type ToolSizes } from './tool-sizes';

export type ToolName = 'pen' | 'eraser' | 'select' | 'shape';

export const DEFAULT_INK_COLOR = '#1d1d1f';
export const DEFAULT_ROUND_RENDER_ENGINE = PERFECT_FREEHAND_RENDER_ENGINE;

export class ToolSettings {
  tool: ToolName = 'pen';
  color = DEFAULT_INK_COLOR;
  size: number;
  inkMode: InkModeName = DEFAULT_INK_MODE;
  roundRenderEngine: string = DEFAULT_ROUND_RENDER_ENGINE;
  /** Whether new strokes take the pen's pressure (always on; stored strokes may say otherwise). */
  pressureEnabled = true;

  constructor(
    public penBrush: PenBrush,
    readonly toolSizes: ToolSizes,
    private readonly persist: () => void = () => {},
  ) {
    this.size = this.sizeFor('pen');
  }

  /** The key a tool's size is remembered under: the marker brush has its own. */
  sizeKey(tool: string = this.tool): string {
    return tool === 'pen' && this.penBrush === 'marker' ? 'marker' : tool;
  }

  /** The remembered size of a tool, or its default. */
  sizeFor(tool: string): number {
    const key = this.sizeKey(tool);
    return this.toolSizes[key] ?? (DEFAULT_TOOL_SIZES as Record<string, number>)[key] ?? DEFAULT_TOOL_SIZES.pen;
  }

  /** Makes `tool` active (with `brush` for the pen) and takes up its remembered size. */
  choose(tool: ToolName, brush?: PenBrush): void {
    if (brush !== undefined) this.setBrush(brush);
    this.tool = tool;
    if (tool !== 'select') this.size = this.sizeFor(tool);
  }

  /** The pen's brush from now on; remembered across restarts. */
  setBrush(brush: PenBrush): void {
    if (brush === this.penBrush) return;
    this.penBrush = brush;
    this.persist();
  }

  /** Sets the active tool's size; answers the key it was remembered under. */
  setSize(value: unknown): string {
    const size = clampToolSize(value);
    const key = this.sizeKey();
    this.size = size;
    this.toolSizes[key] = size;
    this.persist();
    return key;
  }
}
