// The desktop host on a virtual display of its own for one test file. Apart
// from host-session.ts, which the benchmarks also use outside the test runner.
import { afterAll } from 'vitest';
import { startDisplay, startHost, waitForBoard, type DevToolsPage, type HostSession, type VirtualDisplay } from './host-session';

/**
 * The host on a display of its own for one test file, stopped after its
 * tests: `open` starts both and answers the page once its board is ready.
 */
export function useHostBoard(): { open(): Promise<DevToolsPage> } {
  let display: VirtualDisplay | undefined;
  let host: HostSession | undefined;
  afterAll(async () => {
    await host?.stop();
    await display?.stop();
  });
  return {
    async open() {
      display = await startDisplay();
      host = await startHost({ display: display.display });
      const page = await host.page();
      await waitForBoard(page);
      return page;
    },
  };
}
