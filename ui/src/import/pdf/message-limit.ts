// A limit on what pdf.js's worker may send the board in one message. pdf.js
// merges a run of path operators into one operator and sends a page's
// operators in pieces, but a merged path goes in one piece however large:
// receiving one of millions of points held the board's thread for seconds.
// Pictures and fonts travel as binary buffers and do not count.

/** Most array elements one message may hold: several times what a page within its drawing budget needs. */
export const MAX_MESSAGE_ELEMENTS = 8_000_000;

const isPlainObject = (value: object): boolean => {
  const prototype = Object.getPrototypeOf(value);
  return prototype === Object.prototype || prototype === null;
};

/** The elements of every plain array inside the value, counted until the count passes `limit`. */
export function countArrayElements(value: unknown, limit = MAX_MESSAGE_ELEMENTS): number {
  let count = 0;
  const pending: unknown[] = [value];
  while (pending.length && count <= limit) {
    const next = pending.pop();
    if (!next || typeof next !== 'object') continue;
    if (Array.isArray(next)) {
      count += next.length;
      for (const item of next) if (item && typeof item === 'object') pending.push(item);
    } else if (isPlainObject(next)) {
      for (const item of Object.values(next)) if (item && typeof item === 'object') pending.push(item);
    }
  }
  return count;
}

/**
 * In a worker, makes a message over the limit end the worker instead of
 * being sent. The page waiting for it then runs out of time and is reported
 * as over budget; nothing of it reaches the board. Outside a worker (pdf.js
 * loading its worker script on the page itself) nothing changes.
 */
export function limitWorkerMessages(scope: typeof globalThis = globalThis): void {
  const workerScope = (scope as { WorkerGlobalScope?: { prototype: object } }).WorkerGlobalScope;
  if (!workerScope || !(scope instanceof (workerScope as unknown as new () => object))) return;
  const worker = scope as unknown as { postMessage(...args: unknown[]): void; close(): void };
  const post = worker.postMessage.bind(worker);
  worker.postMessage = (...args: unknown[]) => {
    if (countArrayElements(args[0]) > MAX_MESSAGE_ELEMENTS) worker.close();
    else post(...args);
  };
}
