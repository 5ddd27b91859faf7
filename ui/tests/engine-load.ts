// Loads the real engine.wasm (built by `make wasm`) for unit tests under Node.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { initInkEngine } from '../src/ink/engine';

export const ENGINE_WASM = fileURLToPath(new URL('../public/engine.wasm', import.meta.url));

export async function loadEngine(): Promise<void> {
  await initInkEngine(readFileSync(ENGINE_WASM));
}
