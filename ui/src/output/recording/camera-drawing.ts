// The camera picture in the recorded frame: the same place relative to the
// visible page, shape, mirroring and centred crop as the preview on screen.

import type { CameraFrame, CameraShape } from '../camera/camera-frame';

export type { CameraFrame, CameraShape };

/** The part of the video drawn into a frame of aspect w / h: the centred crop. */
export function cameraCrop(videoWidth: number, videoHeight: number, w: number, h: number) {
  const width = videoWidth > 0 ? videoWidth : 16;
  const height = videoHeight > 0 ? videoHeight : 9;
  const aspect = Number.isFinite(width / height) ? width / height : 16 / 9;
  const frameAspect = w / h;
  if (aspect > frameAspect) {
    const cropWidth = height * frameAspect;
    return { sx: (width - cropWidth) / 2, sy: 0, sw: cropWidth, sh: height };
  }
  const cropHeight = width / frameAspect;
  return { sx: 0, sy: (height - cropHeight) / 2, sw: width, sh: cropHeight };
}

function clipToShape(context: CanvasRenderingContext2D, shape: CameraShape, left: number, top: number, w: number, h: number): void {
  context.beginPath();
  if (shape === 'circle') {
    context.arc(left + w / 2, top + h / 2, Math.min(w, h) / 2, 0, Math.PI * 2);
  } else if (shape === 'rounded' && typeof context.roundRect === 'function') {
    context.roundRect(left, top, w, h, Math.min(44, 0.16 * w));
  } else {
    context.rect(left, top, w, h);
  }
  context.clip();
}

/**
 * Draws the camera into a context whose transform maps page units; `origin`
 * is the top-left of the visible rectangle the frame is placed against.
 */
export function drawCameraToRecording(
  context: CanvasRenderingContext2D,
  video: HTMLVideoElement,
  origin: { x: number; y: number },
  frame: CameraFrame,
  shape: CameraShape,
): void {
  const { w, h } = frame;
  if (!(w > 0 && h > 0)) return;
  const left = origin.x + (frame.x ?? 0);
  const top = origin.y + frame.y;
  const crop = cameraCrop(video.videoWidth, video.videoHeight, w, h);
  context.save();
  clipToShape(context, shape, left, top, w, h);
  context.translate(left + w, top);
  context.scale(-1, 1);
  context.drawImage(video, crop.sx, crop.sy, crop.sw, crop.sh, 0, 0, w, h);
  context.restore();
}
