// The tables engine.wasm holds: the pencil grain the page fills textured
// strokes with, and the brush and ink-mode numbers a test holds the page's
// copy (ink-tables.ts) against. Names people read live in ink-tables.ts only.
import { GRAIN_DOUBLES } from './wasm-layout';
import { resultDoubles, resultText, wasm } from './wasm-module';

export interface GraphiteGrain { x: number; y: number; radius: number; alpha: number }

export interface EngineTables {
  /** Brush keys with their profile: native size, freehand size and freehand thinning multipliers. */
  brushes: { key: string; profile: number[] }[];
  /** Ink modes with base, speed, jitter, max lag, streamline and smoothing. */
  modes: { name: string; stabilizerEnabled: boolean; values: number[] }[];
}

export function readEngineTables(): EngineTables {
  return JSON.parse(resultText(wasm().qx_tables_json())) as EngineTables;
}

export function readGraphiteGrain(): GraphiteGrain[] {
  const values = resultDoubles(wasm().qx_graphite_grain());
  const grain: GraphiteGrain[] = [];
  for (let i = 0; i + GRAIN_DOUBLES <= values.length; i += GRAIN_DOUBLES) {
    grain.push({ x: values[i], y: values[i + 1], radius: values[i + 2], alpha: values[i + 3] });
  }
  return grain;
}
