// Long work on the page's thread (wrapping a large text, painting an export)
// is cut into slices; between two slices the page gets its turn to draw and
// answer the pen.

/** A macrotask without the 4 ms clamp that nested timers get. */
export function nextMacrotask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}
