// The camera frame's arithmetic: first placement, size limits, the circle
// rules, the drag gestures and the frame's box on screen.
import { describe, expect, test } from 'vitest';
import {
  INITIAL_CAMERA_FRAME,
  draggedCameraFrame,
  frameForShape,
  placeCameraFrame,
  resolveCameraOverlayLayout,
  type CameraFrame,
  type CameraShape,
} from '../src/output/camera/camera-frame';

const area = (width: number, height: number, x = 0, y = 0) => ({ x, y, width, height });

describe('placing the frame', () => {
  test.each<[string, CameraFrame, CameraShape, ReturnType<typeof area>, CameraFrame]>([
    ['first placement on 1000 × 600', { ...INITIAL_CAMERA_FRAME }, 'rect', area(1000, 600), { x: 666, y: 120, w: 300, h: 188 }],
    ['first placement keeps 18 from the left on a narrow area', { ...INITIAL_CAMERA_FRAME }, 'rect', area(350, 600), { x: 18, y: 120, w: 252, h: 188 }],
    ['never wider than 72 % of the visible width', { x: 0, y: 0, w: 2000, h: 200 }, 'rect', area(1000, 600), { x: 0, y: 0, w: 720, h: 200 }],
    ['never narrower than 120 nor lower than 90', { x: 10, y: 10, w: 20, h: 10 }, 'rounded', area(1000, 600), { x: 10, y: 10, w: 120, h: 90 }],
    ['height limit is at least 160 on a low area', { x: 0, y: 0, w: 300, h: 400 }, 'rect', area(1000, 150), { x: 0, y: 0, w: 300, h: 160 }],
    ['moved back inside at the lower right', { x: 990, y: 590, w: 300, h: 188 }, 'rect', area(1000, 600), { x: 700, y: 412, w: 300, h: 188 }],
    ['moved back inside at the upper left', { x: -50, y: -9, w: 300, h: 188 }, 'rect', area(1000, 600), { x: 0, y: 0, w: 300, h: 188 }],
    ['a circle takes one side from its width', { x: 0, y: 0, w: 188, h: 300 }, 'circle', area(1000, 600), { x: 0, y: 0, w: 188, h: 188 }],
    ['a circle never exceeds 72 % of the width', { x: 0, y: 0, w: 900, h: 900 }, 'circle', area(500, 2000), { x: 0, y: 0, w: 360, h: 360 }],
    ['an area of no size counts as 1', { x: 0, y: 5, w: 300, h: 188 }, 'rect', area(0, 0), { x: 0, y: 0, w: 0.72, h: 160 }],
  ])('%s', (_name, frame, shape, visible, expected) => {
    expect(placeCameraFrame(frame, shape, visible)).toEqual(expected);
  });

  test('choosing the circle for 300 × 188 gives 188 × 188; a drag of (−100, +30) on the handle gives 120 × 120', () => {
    const visible = area(1000, 600);
    const first = placeCameraFrame({ ...INITIAL_CAMERA_FRAME }, 'rect', visible);
    const circle = placeCameraFrame(frameForShape(first, 'circle'), 'circle', visible);
    expect(circle).toMatchObject({ w: 188, h: 188 });
    const gesture = { mode: 'resize' as const, startX: 500, startY: 300, frame: circle };
    const dragged = draggedCameraFrame(gesture, 'circle', { x: 400, y: 330 }, 1);
    expect(placeCameraFrame(dragged, 'circle', visible)).toMatchObject({ w: 120, h: 120 });
  });

  test('a small frame made a circle starts at side 140; other shapes keep the frame', () => {
    expect(frameForShape({ x: 1, y: 2, w: 130, h: 100 }, 'circle')).toEqual({ x: 1, y: 2, w: 140, h: 140 });
    expect(frameForShape({ x: 1, y: 2, w: 130, h: 100 }, 'rounded')).toEqual({ x: 1, y: 2, w: 130, h: 100 });
  });
});

describe('dragging', () => {
  const start: CameraFrame = { x: 100, y: 50, w: 300, h: 188 };
  test.each<[string, 'move' | 'resize', CameraShape, { x: number; y: number }, number, Partial<CameraFrame>]>([
    ['moving follows the pointer in page units', 'move', 'rect', { x: 60, y: -40 }, 2, { x: 130, y: 30, w: 300, h: 188 }],
    ['resizing grows both sides on their own', 'resize', 'rounded', { x: 50, y: 20 }, 1, { x: 100, y: 50, w: 350, h: 208 }],
    ['a circle grows by the longer travel (down)', 'resize', 'circle', { x: 10, y: 40 }, 1, { w: 340, h: 340 }],
    ['a circle never shrinks below 120', 'resize', 'circle', { x: -500, y: 0 }, 1, { w: 120, h: 120 }],
    ['a scale that is no positive number counts as 1', 'move', 'rect', { x: 5, y: 5 }, 0, { x: 105, y: 55 }],
  ])('%s', (_name, mode, shape, travel, scale, expected) => {
    const gesture = { mode, startX: 200, startY: 300, frame: start };
    expect(draggedCameraFrame(gesture, shape, { x: 200 + travel.x, y: 300 + travel.y }, scale)).toMatchObject(expected);
  });
});

describe('the overlay on screen', () => {
  const frame = { x: 666, y: 120, w: 300, h: 188 };
  const crop = area(1000, 600, 0, 400);

  test('the box is the paper offset plus the frame in the visible area, times the scale', () => {
    expect(resolveCameraOverlayLayout({ frame, crop, paperOffsetX: 20, paperOffsetY: -380, visualScale: 1 })).toEqual({
      left: 686, top: 140, width: 300, height: 188,
    });
  });

  test('zooming to 200 % doubles the box; a scale that is no positive number counts as 1', () => {
    const at = (visualScale: number) => resolveCameraOverlayLayout({ frame, crop, paperOffsetX: 0, paperOffsetY: 0, visualScale });
    expect(at(2)).toMatchObject({ width: 600, height: 376 });
    expect(at(Number.NaN)).toEqual(at(1));
    expect(at(-3)).toEqual(at(1));
  });

  test('scrolling moves the visible area and the page by the same amount: the box stays put', () => {
    const scale = 1.5;
    const at = (scrolled: number) =>
      resolveCameraOverlayLayout({ frame, crop: area(1000, 600, 0, scrolled), paperOffsetX: 0, paperOffsetY: 12 - scrolled * scale, visualScale: scale });
    expect(at(0)).toEqual(at(730));
  });
});
