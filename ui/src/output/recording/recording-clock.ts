// The record dock's clock: minutes and seconds since the start, each at
// least two digits (an hour and forty minutes shows as 100:00).

export interface ClockReading {
  text: string;
  /** The machine-readable duration, for example "PT65S". */
  datetime: string;
}

export function readRecordingClock(elapsedMs: number): ClockReading {
  const seconds = Math.max(0, Math.floor(elapsedMs / 1000));
  const pad = (value: number) => String(value).padStart(2, '0');
  return { text: `${pad(Math.floor(seconds / 60))}:${pad(seconds % 60)}`, datetime: `PT${seconds}S` };
}
