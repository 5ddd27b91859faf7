// Main-thread CPU from a DevTools trace: the renderer's main thread's tasks
// (thread time, `tdur`), and how much of it went to script, style, layout,
// paint and layerizing. Thread time counts only what the thread ran, so a
// busy machine distorts it less than wall clock.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { BoardTarget } from './board-targets';

interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  ts: number;
  dur?: number;
  tdur?: number;
  args?: { name?: string };
}

export interface ThreadFigures {
  /** Thread time of every task (ms). */
  total: number;
  /** The longest task's wall time (ms). */
  longestTask: number;
  script: number;
  style: number;
  layout: number;
  paint: number;
  layerize: number;
}

const TASKS = new Set(['RunTask', 'ThreadControllerImpl::RunTask']);
// Events whose outermost occurrence is a task's script work.
const SCRIPT = new Set(['EventDispatch', 'FireAnimationFrame', 'TimerFire', 'FunctionCall', 'EvaluateScript', 'v8.run', 'RunMicrotasks', 'v8.callFunction']);
const PARTS: Record<string, keyof ThreadFigures> = {
  UpdateLayoutTree: 'style',
  Layout: 'layout',
  PrePaint: 'paint',
  Paint: 'paint',
  // Chromium 102 calls layerizing UpdateLayerTree.
  Layerize: 'layerize',
  UpdateLayerTree: 'layerize',
};

/** Traces the page while `work` runs and answers its result with the main thread's figures. */
export async function traceMainThread<T>(target: BoardTarget, work: () => Promise<T>): Promise<[T, ThreadFigures]> {
  const events: TraceEvent[] = [];
  const stopCollecting = target.on('Tracing.dataCollected', (params: { value: TraceEvent[] }) => events.push(...params.value));
  let completed: () => void = () => {};
  const complete = new Promise<void>((done) => (completed = done));
  const stopWaiting = target.on('Tracing.tracingComplete', () => completed());
  await target.send('Tracing.start', {
    transferMode: 'ReportEvents',
    traceConfig: { includedCategories: ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8.execute', 'blink'] },
  });
  let result: T;
  try {
    result = await work();
  } finally {
    // Events arrive after the end of tracing.
    await target.send('Tracing.end');
    await complete;
    stopCollecting();
    stopWaiting();
  }
  // QUILLEX_TRACE_DUMP=folder keeps each trace for a closer look (chrome://tracing, Perfetto).
  const dump = process.env.QUILLEX_TRACE_DUMP;
  if (dump) writeFileSync(join(dump, `trace-${Date.now()}.json`), JSON.stringify({ traceEvents: events }));
  return [result, mainThreadFigures(events)];
}

/** The figures of the renderer main thread that ran the most. */
export function mainThreadFigures(events: TraceEvent[]): ThreadFigures {
  const mains = new Set(
    events
      .filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
      .map((e) => `${e.pid}:${e.tid}`),
  );
  const byThread = new Map<string, TraceEvent[]>();
  for (const event of events) {
    const key = `${event.pid}:${event.tid}`;
    if (!mains.has(key) || event.ph !== 'X') continue;
    byThread.set(key, [...(byThread.get(key) ?? []), event]);
  }
  let best: ThreadFigures | null = null;
  for (const list of byThread.values()) {
    const figures = threadFigures(list);
    if (!best || figures.total > best.total) best = figures;
  }
  return best ?? { total: 0, longestTask: 0, script: 0, style: 0, layout: 0, paint: 0, layerize: 0 };
}

function threadFigures(events: TraceEvent[]): ThreadFigures {
  const figures: ThreadFigures = { total: 0, longestTask: 0, script: 0, style: 0, layout: 0, paint: 0, layerize: 0 };
  const ms = (e: TraceEvent) => (e.tdur ?? e.dur ?? 0) / 1000;
  const sorted = [...events].sort((a, b) => a.ts - b.ts || (b.dur ?? 0) - (a.dur ?? 0));
  // Only the outermost event of each kind counts: tasks, script and paint nest.
  const ends = new Map<string, number>();
  const outermost = (kind: string, event: TraceEvent) => {
    if (event.ts < (ends.get(kind) ?? -Infinity)) return false;
    ends.set(kind, event.ts + (event.dur ?? 0));
    return true;
  };
  for (const event of sorted) {
    if (TASKS.has(event.name)) {
      if (!outermost('task', event)) continue;
      figures.total += ms(event);
      figures.longestTask = Math.max(figures.longestTask, (event.dur ?? 0) / 1000);
    } else if (SCRIPT.has(event.name)) {
      if (outermost('script', event)) figures.script += ms(event);
    } else if (PARTS[event.name]) {
      const part = PARTS[event.name];
      if (outermost(part, event)) figures[part] += ms(event);
    }
  }
  return figures;
}
