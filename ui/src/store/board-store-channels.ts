// The two ways the page reaches the board store: its module worker, or the
// same host running on the page where workers are unavailable (tests under
// Node, or a worker that failed to start).

import { BoardStoreHost } from './board-store-host';
import type { StoreAnswer, StoreChannel, StoreRequest } from './board-store-protocol';

/** A copy as a worker's message port would make it, so neither side shares the other's objects. */
function copy<T>(value: T): T {
  return typeof structuredClone === 'function' ? structuredClone(value) : value;
}

/**
 * Runs the host in-process. Requests and answers are copied like messages,
 * so a save carries only what its delta holds and later changes on the page
 * cannot reach a save that is still queued.
 */
export class LocalChannel implements StoreChannel {
  onanswer: ((answer: StoreAnswer) => void) | null = null;
  onfailure: ((error: Error) => void) | null = null;
  readonly host: BoardStoreHost;
  private closed = false;

  constructor(factory: IDBFactory | null | undefined) {
    this.host = new BoardStoreHost(factory);
  }

  post(request: StoreRequest): void {
    if (this.closed) throw new Error('The board store is closed');
    this.host.receive(copy(request), (answer) => {
      if (!this.closed) this.onanswer?.(copy(answer));
    });
  }

  close(): void {
    this.closed = true;
  }
}

/** Runs the host in a module worker, off the page's thread. */
export class WorkerChannel implements StoreChannel {
  onanswer: ((answer: StoreAnswer) => void) | null = null;
  onfailure: ((error: Error) => void) | null = null;
  private readonly worker: Worker;
  private failed = false;

  constructor() {
    this.worker = new Worker(new URL('./board-store.worker.ts', import.meta.url), { type: 'module' });
    this.worker.onmessage = (event: MessageEvent<StoreAnswer>) => this.onanswer?.(event.data);
    // The host answers every failure as a message, so an error event means the
    // worker could not start or is broken: its pending answers will never come.
    this.worker.onerror = (event) => {
      event.preventDefault();
      this.fail(new Error(event.message || 'The board store worker failed'));
    };
    // An answer that could not be read leaves a request unanswered for good.
    this.worker.onmessageerror = () => this.fail(new Error('A board store answer could not be read'));
  }

  post(request: StoreRequest): void {
    if (this.failed) throw new Error('The board store worker has failed');
    this.worker.postMessage(request);
  }

  close(): void {
    this.failed = true;
    this.worker.terminate();
  }

  private fail(error: Error): void {
    if (this.failed) return;
    this.close();
    this.onfailure?.(error);
  }
}
