// The desktop host on a virtual display of its own for one test file. Apart
// from host-session.ts, which the benchmarks also use outside the test runner.
import { afterAll } from 'vitest';
import {
  startDisplay, startHost, waitForBoard, type DevToolsPage, type HostOptions, type HostSession, type VirtualDisplay,
} from './host-session';

export interface HostBoard {
  /** Starts the display and the host; answers the page once its board is ready. */
  open(): Promise<DevToolsPage>;
  /** The display the host runs on (after `open`). */
  display(): string;
  host(): HostSession;
}

/**
 * The host on a display of its own for one test file, stopped after its
 * tests; `options` as for startHost (its environment, for example).
 */
export function useHostBoard(options: Omit<HostOptions, 'display'> = {}): HostBoard {
  let display: VirtualDisplay | undefined;
  let host: HostSession | undefined;
  afterAll(async () => {
    await host?.stop();
    await display?.stop();
  });
  return {
    async open() {
      display = await startDisplay();
      host = await startHost({ ...options, display: display.display });
      const page = await host.page();
      await waitForBoard(page);
      return page;
    },
    display: () => display!.display,
    host: () => host!,
  };
}
