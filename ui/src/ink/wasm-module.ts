// engine.wasm as a module: loading it, the table of what it exports, and
// the places in its memory the page touches (the input buffer, the last
// call's result, bytes handed over and back). What the numbers there mean is
// wasm-layout.ts's job.

/** A byte address in the module's memory. */
type Address = number;
/** An engine object (gesture, nib path, WebM plan) that lives until it is freed. */
export type Handle = number;
/**
 * How long the call's result at `qx_output()` is, in doubles or UTF-8 bytes
 * as the call says; negative: an error code of that call.
 */
export type Length = number;

/** Every function engine.wasm exports, and nothing else. */
export interface EngineExports {
  readonly memory: WebAssembly.Memory;
  /** The reactor's start-up; called once, before anything else. */
  _initialize(): void;
  /** Makes room for `count` input doubles (all NaN) and answers where they lie. */
  qx_input(count: number): Address;
  /** Where the last call's result lies. */
  qx_output(): Address;
  /** Text: the brush and ink-mode tables as JSON. */
  qx_tables_json(): Length;
  /** Doubles: x y radius alpha of each grain of the pencil texture tile. */
  qx_graphite_grain(): Length;
  qx_gesture_new(
    pressureEnabled: number, stabilizerEnabled: number, visualScale: number, interpolationDistance: number,
    baseFrequency: number, speedFrequency: number, jitterDistance: number, maxLag: number,
  ): Handle;
  qx_gesture_free(gesture: Handle): void;
  /** Input: one raw sample. Doubles: the stroke samples from index `known` on; negative: a gesture error. */
  qx_gesture_step(gesture: Handle, step: number, now: number, known: number): Length;
  /** Input: stroke header. Answers the engine code and kind flags. */
  qx_stroke_kind(): number;
  /** Input: stroke. Text: its path. */
  qx_stroke_path(complete: number): Length;
  qx_nib_new(): Handle;
  qx_nib_free(nib: Handle): void;
  /** Input: stroke with the samples added since the last call. Text: what they add to the path. */
  qx_nib_append(nib: Handle): Length;
  /** Input: stroke. Doubles: bounds of its points. */
  qx_centerline_bounds(): Length;
  /** Input: point list. Doubles: its bounds. */
  qx_eraser_path_bounds(): Length;
  /** Input: stroke, centre-line bounds, path bounds, point list. Answers 1 for a hit, else 0. */
  qx_intersects_path(radius: number): number;
  /** A plan for setting the duration of a WebM file of `fileSize` bytes. */
  qx_webm_new(fileSize: number, durationMs: number): Handle;
  qx_webm_free(plan: Handle): void;
  /** Makes room for `length` bytes of the file from `offset`; answers where to copy them. */
  qx_webm_window(plan: Handle, offset: number, length: number): Address;
  /** Doubles: the plan with the bytes given so far (see wasm-layout.ts). */
  qx_webm_plan(plan: Handle): Length;
}

type FunctionName = Exclude<keyof EngineExports, 'memory'>;

// Checked on loading, so that an engine.wasm built from other sources fails
// at once with the names it lacks rather than later as "not a function". As
// a record, the compiler keeps it to exactly the functions above.
const FUNCTIONS: Record<FunctionName, true> = {
  _initialize: true, qx_input: true, qx_output: true, qx_tables_json: true, qx_graphite_grain: true,
  qx_gesture_new: true, qx_gesture_free: true, qx_gesture_step: true, qx_stroke_kind: true, qx_stroke_path: true,
  qx_nib_new: true, qx_nib_free: true, qx_nib_append: true, qx_centerline_bounds: true,
  qx_eraser_path_bounds: true, qx_intersects_path: true, qx_webm_new: true, qx_webm_free: true, qx_webm_window: true,
  qx_webm_plan: true,
};

export type EngineSource = BufferSource | Response | URL | string;

let loaded: EngineExports | null = null;
const decoder = new TextDecoder();

/** Compiles and starts an engine module, checking that it exports every function above. */
export async function instantiateEngine(source: EngineSource): Promise<EngineExports> {
  const module = await WebAssembly.compile(await readSource(source));
  const instance = await WebAssembly.instantiate(module, wasiStubs(module));
  const found = instance.exports as Record<string, unknown>;
  if (!(found.memory instanceof WebAssembly.Memory)) throw new Error('engine.wasm exports no memory');
  const missing = Object.keys(FUNCTIONS).filter((name) => typeof found[name] !== 'function');
  if (missing.length > 0) throw new Error(`engine.wasm lacks ${missing.join(', ')}`);
  const engine = found as unknown as EngineExports;
  engine._initialize();
  return engine;
}

/** Loads engine.wasm (by default from the page's base address) once. */
export async function loadEngine(source?: EngineSource): Promise<void> {
  if (loaded) return;
  const engine = await instantiateEngine(source ?? defaultEngineUrl());
  loaded ??= engine;
}

/** The loaded module's functions. */
export function wasm(): EngineExports {
  if (!loaded) throw new Error('The ink engine is not loaded yet (call initInkEngine first)');
  return loaded;
}

function defaultEngineUrl(): string {
  const base = (import.meta as { env?: { BASE_URL?: string } }).env?.BASE_URL ?? '/';
  return `${base}engine.wasm`;
}

async function readSource(source: EngineSource): Promise<BufferSource> {
  if (typeof source === 'string' || source instanceof URL) source = await fetch(source);
  if (source instanceof Response) {
    if (!source.ok) throw new Error(`engine.wasm could not be loaded (HTTP ${source.status})`);
    return source.arrayBuffer();
  }
  return source;
}

// The module may import a few WASI functions; none of them is ever needed
// for geometry, so they all answer "not supported".
const WASI_ENOTSUP = 52;

function wasiStubs(module: WebAssembly.Module): WebAssembly.Imports {
  const imports: Record<string, Record<string, () => number>> = {};
  for (const item of WebAssembly.Module.imports(module)) {
    if (item.kind !== 'function') continue;
    (imports[item.module] ??= {})[item.name] = () => WASI_ENOTSUP;
  }
  return imports;
}

// ---- places in memory ----------------------------------------------------------

// Every call may grow the memory, which replaces its buffer: each view is
// made on the buffer as it is after the call that answered the address.

/** Copies `bytes` to `address`, which the call just made answered. */
export function writeBytes(address: Address, bytes: Uint8Array): void {
  new Uint8Array(wasm().memory.buffer, address, bytes.length).set(bytes);
}

/** A copy of `length` bytes at `address`. */
export function readBytes(address: Address, length: number): Uint8Array<ArrayBuffer> {
  return new Uint8Array(wasm().memory.buffer, address, length).slice();
}

/** Makes room for `count` input doubles (all NaN) and answers a view on them. */
export function inputDoubles(count: number): Float64Array {
  const engine = wasm();
  const address = engine.qx_input(count);
  return new Float64Array(engine.memory.buffer, address, count);
}

/** A copy of the last call's result, `length` doubles long. */
export function resultDoubles(length: Length): Float64Array {
  const engine = wasm();
  const address = engine.qx_output();
  return new Float64Array(engine.memory.buffer, address, length).slice();
}

/** The last call's result, `length` UTF-8 bytes long. */
export function resultText(length: Length): string {
  const engine = wasm();
  const address = engine.qx_output();
  return decoder.decode(new Uint8Array(engine.memory.buffer, address, length));
}

// ---- handles -------------------------------------------------------------------

type FreeName = 'qx_gesture_free' | 'qx_nib_free' | 'qx_webm_free';

// An engine object whose owner is collected before freeing it is freed then.
const owned = typeof FinalizationRegistry !== 'undefined'
  ? new FinalizationRegistry<[FreeName, Handle]>(([free, handle]) => loaded?.[free](handle))
  : null;

/** Frees `handle` with `free` once `owner` is collected, unless `release` came first. */
export function own(owner: object, free: FreeName, handle: Handle): void {
  owned?.register(owner, [free, handle], owner);
}

/** Frees the handle `owner` holds now. */
export function release(owner: object, free: FreeName, handle: Handle): void {
  owned?.unregister(owner);
  wasm()[free](handle);
}
