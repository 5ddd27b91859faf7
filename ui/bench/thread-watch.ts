// The page's thread while an operation runs, for the in-page probes: the
// longest task (long-task entries, 50 ms and more; 0 when none) and the
// longest gap between two animation frames.

export interface ThreadWatch {
  longestTask: number;
  longestFrameGap: number;
}

/** Starts watching; the function it answers stops, waits `settleMs` for late entries, and answers the figures. */
export function watchThread(settleMs = 100): () => Promise<ThreadWatch> {
  let longestTask = 0;
  const observer = new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) longestTask = Math.max(longestTask, entry.duration);
  });
  observer.observe({ entryTypes: ['longtask'] });
  let running = true;
  let last = performance.now();
  let longestFrameGap = 0;
  const frame = (time: number) => {
    longestFrameGap = Math.max(longestFrameGap, time - last);
    last = time;
    if (running) requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  return async () => {
    running = false;
    await new Promise((done) => setTimeout(done, settleMs));
    observer.disconnect();
    return { longestTask, longestFrameGap };
  };
}
