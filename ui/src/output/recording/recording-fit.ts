// How the visible part of the page sits in the recorded picture: whole,
// centred, as large as fits; the bands left over show the paper colour.

export interface RecordingFit {
  scale: number;
  offsetX: number;
  offsetY: number;
}

function atLeastOne(value: unknown): number {
  return typeof value === 'number' && !Number.isNaN(value) ? Math.max(1, value) : 1;
}

export function fitRecordingViewport(
  sourceWidth: unknown,
  sourceHeight: unknown,
  targetWidth: unknown,
  targetHeight: unknown,
): RecordingFit {
  const w = atLeastOne(sourceWidth);
  const h = atLeastOne(sourceHeight);
  const W = atLeastOne(targetWidth);
  const H = atLeastOne(targetHeight);
  const scale = Math.min(W / w, H / h);
  return { scale, offsetX: (W - w * scale) / 2, offsetY: (H - h * scale) / 2 };
}

/** The composite's size: landscape unless the visible area is taller than wide. */
export function recordingCanvasSize(rect: { width: number; height: number }): { width: number; height: number } {
  return rect.width >= rect.height ? { width: 1920, height: 1080 } : { width: 1080, height: 1920 };
}
