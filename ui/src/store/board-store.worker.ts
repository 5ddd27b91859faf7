// The board store's worker: cloning and writing a large board takes long
// enough to freeze the page, so it happens here. All logic is in
// BoardStoreHost, which the page also runs in-process where workers are
// unavailable; this file only connects it to the worker's message port.

import { BoardStoreHost } from './board-store-host';
import type { StoreAnswer, StoreRequest } from './board-store-protocol';

/** The part of the worker's global scope used here (the DOM typings describe a window). */
interface WorkerScope {
  indexedDB?: IDBFactory;
  postMessage(message: StoreAnswer): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<StoreRequest>) => void): void;
}

const scope = self as unknown as WorkerScope;
const host = new BoardStoreHost(scope.indexedDB);

scope.addEventListener('message', (event) => {
  host.receive(event.data, (answer) => {
    try {
      scope.postMessage(answer);
    } catch (error) {
      // An answer that cannot be cloned must still settle the page's request.
      scope.postMessage({ id: answer.id, ok: false, error: error instanceof Error ? error.message : String(error) });
    }
  });
});
