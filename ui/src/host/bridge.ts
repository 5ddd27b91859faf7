// The page's side of the desktop host: the only code that talks to it. Inside
// the host's web-view an injected script offers the host object as
// window.__quillexHost before any of the page's scripts run; this module
// takes it when it loads and removes it from the window, so that no frame
// inside the page can reach the host. In an ordinary browser it is absent.

/** What the host's injected bootstrap offers on the window. */
export interface HostBridge {
  invoke(operation: string, args?: object): Promise<unknown>;
  on(eventName: string, handler: (payload: unknown) => void): () => void;
}

function takeHostBridge(): HostBridge | undefined {
  const scope = globalThis as { __quillexHost?: unknown };
  const candidate = scope.__quillexHost;
  if (typeof candidate !== 'object' || candidate === null) return undefined;
  const bridge = candidate as Partial<HostBridge>;
  if (typeof bridge.invoke !== 'function' || typeof bridge.on !== 'function') return undefined;
  delete scope.__quillexHost;
  return bridge as HostBridge;
}

const hostBridge = takeHostBridge();

/** True when the page runs inside the desktop host's web-view. */
export function isHostRuntime(): boolean {
  return hostBridge !== undefined;
}

/**
 * Calls a host operation with a JSON object of arguments. Resolves with the
 * host's JSON answer; rejects with an Error whose message is the host's error
 * text (or says that there is no host).
 */
export function callHost<T>(operation: string, args: object = {}): Promise<T> {
  if (!hostBridge) return Promise.reject(new Error(`${operation}: the desktop host is not available`));
  try {
    return hostBridge.invoke(operation, args).then(
      (value) => value as T,
      (error: unknown) => Promise.reject(error instanceof Error ? error : new Error(String(error))),
    );
  } catch (error) {
    return Promise.reject(error instanceof Error ? error : new Error(String(error)));
  }
}

/**
 * Listens to an event the host sends (for example "close-requested").
 * Answers the function that stops listening; without the host it does nothing.
 */
export function onHostEvent(name: string, handler: (payload: unknown) => void): () => void {
  if (!hostBridge) return () => {};
  return hostBridge.on(name, handler);
}
