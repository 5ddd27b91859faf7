// Cleans a Word package off the board's thread (see clean-package.ts):
// inflating and scanning tens of megabytes must not keep the pen waiting.
import { cleanWordPackage } from './clean-package';

export type PackageCleanerAnswer = { bytes: Uint8Array } | { error: string };

interface WorkerScope {
  postMessage(message: PackageCleanerAnswer, transfer?: Transferable[]): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<ArrayBuffer>) => void): void;
}

const scope = self as unknown as WorkerScope;

scope.addEventListener('message', (event) => {
  try {
    const bytes = cleanWordPackage(new Uint8Array(event.data));
    scope.postMessage({ bytes }, [bytes.buffer]);
  } catch (error) {
    scope.postMessage({ error: error instanceof Error ? error.message : String(error) });
  }
});
