// The engine's plan for giving a WebM recording its duration, made from the
// parts of the file read so far (engine/include/quillex/webm_duration.hpp):
// add the first window, then plan; while the plan asks for bytes, add them
// and plan again. Free the planner when done.
import { readWebmPlan, type WebmPiece, type WebmPlanStep } from './wasm-layout';
import { own, release, resultDoubles, wasm, writeBytes, type Handle } from './wasm-module';

export type { WebmPiece, WebmPlanStep };

export class WebmDurationPlanner {
  private handle: Handle;

  constructor(fileSize: number, durationMs: number) {
    this.handle = wasm().qx_webm_new(fileSize, durationMs);
    own(this, 'qx_webm_free', this.handle);
  }

  /** Hands over `bytes`, read from the file at `offset`. */
  addWindow(offset: number, bytes: Uint8Array): void {
    writeBytes(wasm().qx_webm_window(this.handle, offset, bytes.length), bytes);
  }

  plan(): WebmPlanStep {
    return readWebmPlan(resultDoubles(wasm().qx_webm_plan(this.handle)));
  }

  /** Gives the engine's memory for the windows back; the planner is done. */
  free(): void {
    if (this.handle === 0) return;
    release(this, 'qx_webm_free', this.handle);
    this.handle = 0;
  }
}
