// Where the desktop host's own overlay relay listens (127.0.0.1 and a port
// chosen at start-up), asked once and remembered.
import { callHost, isHostRuntime } from './bridge';

let asked: Promise<string> | null = null;

/** The relay's origin in the host ("http://127.0.0.1:47321"); empty outside the host or when it is not running. */
export function hostOverlayServerOrigin(): Promise<string> {
  if (!isHostRuntime()) return Promise.resolve('');
  asked ??= callHost<{ origin?: unknown }>('overlay_server_origin').then(
    (answer) => (typeof answer?.origin === 'string' ? answer.origin : ''),
    () => '',
  );
  return asked;
}
