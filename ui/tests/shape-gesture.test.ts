// Reshaping a selected shape, grabbing its handles and finding what lies under a point.
import { describe, expect, it } from 'vitest';
import { getShapeBounds, getShapeVertexPoints, rotatePoint } from '../src/board/shapes';
import type { ImportItem, ShapeRecord } from '../src/model/records';
import {
  cursorForHandle,
  getShapeHandleHit,
  getShapeHandleRadius,
  getShapeRotateHandle,
  hitTestImport,
  hitTestShape,
} from '../src/tools/select/handles';
import { dragShape, startShapeGesture } from '../src/tools/select/shape-gesture';

const PAGE_WIDTH = 1200;

function shape(type: string, fields: Partial<ShapeRecord> = {}): ShapeRecord {
  return { id: `${type}-1`, type, x: 100, y: 100, width: 200, height: 100, rotation: 0, color: '#000', size: 2, ...fields };
}

const close = (actual: { x: number; y: number }, expected: { x: number; y: number }) => {
  expect(actual.x).toBeCloseTo(expected.x, 9);
  expect(actual.y).toBeCloseTo(expected.y, 9);
};

describe('moving a shape', () => {
  it.each([
    ['inside the page', { x: 50, y: 30 }, { x: 150, y: 130 }],
    ['past the left edge', { x: -300, y: 0 }, { x: 0, y: 100 }],
    ['past the right edge', { x: 2000, y: 0 }, { x: 1000, y: 100 }],
    ['past the top', { x: 0, y: -300 }, { x: 100, y: 0 }],
  ])('%s', (_, delta, expected) => {
    const gesture = startShapeGesture(shape('rect'), 'move', -1, { x: 150, y: 150 });
    expect(dragShape(gesture, { x: 150 + delta.x, y: 150 + delta.y }, PAGE_WIDTH)).toMatchObject(expected);
  });

  it('takes stored corners and end points along by the same amount', () => {
    const triangle = shape('triangle', { vertices: [[200, 100], [300, 200], [100, 200]] });
    const line = shape('line', { startX: 100, startY: 200, endX: 300, endY: 100 });
    const movedTriangle = dragShape(startShapeGesture(triangle, 'move', -1, { x: 0, y: 0 }), { x: 10, y: 20 }, PAGE_WIDTH);
    const movedLine = dragShape(startShapeGesture(line, 'move', -1, { x: 0, y: 0 }), { x: 10, y: 20 }, PAGE_WIDTH);
    expect(movedTriangle.vertices).toEqual([[210, 120], [310, 220], [110, 220]]);
    expect(movedLine).toMatchObject({ startX: 110, startY: 220, endX: 310, endY: 120 });
  });
});

describe('reshaping', () => {
  it('dragging one corner of a rotated rectangle bakes the rotation into four stored corners', () => {
    const rect = shape('rect', { rotation: 0.3 });
    const drawn = getShapeVertexPoints(rect);
    const dragged = dragShape(startShapeGesture(rect, 'vertex', 2, drawn[2]), { x: 400, y: 300 }, PAGE_WIDTH);
    expect(dragged.rotation).toBe(0);
    expect(dragged.vertices).toHaveLength(4);
    [0, 1, 3].forEach((i) => close({ x: dragged.vertices![i][0], y: dragged.vertices![i][1] }, drawn[i]));
    expect(dragged.vertices![2]).toEqual([400, 300]);
    // The box follows the corners.
    const xs = dragged.vertices!.map((v) => v[0]);
    expect(dragged.x).toBeCloseTo(Math.min(...xs), 9);
    expect(dragged.width).toBeCloseTo(Math.max(...xs) - Math.min(...xs), 9);
  });

  it('dragging the rotate handle half a turn around the centre adds π', () => {
    const rect = shape('rect', { rotation: 0.2 });
    const { center } = getShapeBounds(rect);
    const press = { x: center.x, y: center.y - 80 };
    const turned = dragShape(startShapeGesture(rect, 'rotate', -1, press), { x: center.x, y: center.y + 80 }, PAGE_WIDTH);
    expect(turned.rotation).toBeCloseTo(0.2 + Math.PI, 12);
  });

  it('an end point follows the pointer in the line\'s own frame, the other end stays', () => {
    const line = shape('line', { startX: 100, startY: 200, endX: 300, endY: 100, rotation: Math.PI / 2 });
    const { center } = getShapeBounds(line);
    const pointer = rotatePoint({ x: 400, y: 50 }, center, Math.PI / 2);
    const dragged = dragShape(startShapeGesture(line, 'endpoint', 1, pointer), pointer, PAGE_WIDTH);
    expect(dragged.startX).toBe(100);
    expect(dragged.startY).toBe(200);
    expect(dragged.endX).toBeCloseTo(400, 9);
    expect(dragged.endY).toBeCloseTo(50, 9);
    expect(dragged).toMatchObject({ x: 100, width: 300, rotation: Math.PI / 2 });
    expect(dragged.y).toBeCloseTo(50, 9);
    expect(dragged.height).toBeCloseTo(150, 9);
  });

  it('an end point of a line without stored ends starts from the corners it is drawn between', () => {
    const line = shape('arrow');
    const dragged = dragShape(startShapeGesture(line, 'endpoint', 0, { x: 100, y: 200 }), { x: 50, y: 250 }, PAGE_WIDTH);
    expect(dragged).toMatchObject({ startX: 50, startY: 250, endX: 300, endY: 100, x: 50, y: 100, width: 250, height: 150 });
  });

  it.each([
    // Scaling an ellipse from its top-left handle past the bottom-right corner stops at 12 × 12.
    ['ellipse', 0, { x: 900, y: 900 }, { x: 288, y: 188, width: 12, height: 12 }],
    ['ellipse', 2, { x: 500, y: 250 }, { x: 100, y: 100, width: 400, height: 150 }],
    ['ellipse', 1, { x: 350, y: 50 }, { x: 100, y: 50, width: 250, height: 150 }],
    ['ellipse', 3, { x: 50, y: 260 }, { x: 50, y: 100, width: 250, height: 160 }],
    // A circle stays as wide as high: the larger of the two.
    ['circle', 2, { x: 400, y: 250 }, { x: 100, y: 100, width: 300, height: 300 }],
  ])('scaling a %s by corner %i keeps the opposite corner', (type, index, pointer, expected) => {
    const scaled = dragShape(startShapeGesture(shape(type), 'resize', index, { x: 0, y: 0 }), pointer, PAGE_WIDTH);
    (Object.keys(expected) as (keyof typeof expected)[]).forEach((key) => expect(scaled[key]).toBeCloseTo(expected[key], 9));
  });

  it('scaling a turned ellipse keeps its opposite corner where it is on the page', () => {
    const ellipse = shape('ellipse', { rotation: 0.7 });
    const fixedBefore = getShapeVertexCorners(ellipse)[2];
    const scaled = dragShape(startShapeGesture(ellipse, 'resize', 0, { x: 0, y: 0 }), { x: 20, y: 40 }, PAGE_WIDTH);
    close(getShapeVertexCorners(scaled)[2], fixedBefore);
    expect(scaled.rotation).toBe(0.7);
  });
});

/** The four rotated box corners of a shape. */
function getShapeVertexCorners(s: ShapeRecord) {
  const { center } = getShapeBounds(s);
  const { x, y, width, height, rotation } = s;
  return [
    { x, y },
    { x: x + width, y },
    { x: x + width, y: y + height },
    { x, y: y + height },
  ].map((p) => rotatePoint(p, center, rotation));
}

describe('handles and hits', () => {
  it('finds the rotate handle 32 screen pixels above the top edge, at any zoom', () => {
    expect(getShapeRotateHandle(shape('rect'), 1)).toEqual({ x: 200, y: 68 });
    expect(getShapeRotateHandle(shape('rect'), 2)).toEqual({ x: 200, y: 84 });
    expect(getShapeHandleRadius('pen', 2)).toBe(13);
    expect(getShapeHandleRadius('mouse', 0)).toBe(1800);
  });

  it.each([
    ['the rotate handle first', shape('rect'), { x: 200, y: 70 }, { type: 'rotate', index: -1 }],
    ['a polygon corner', shape('rect'), { x: 305, y: 195 }, { type: 'vertex', index: 2 }],
    ['a line end', shape('line', { startX: 100, startY: 200, endX: 300, endY: 100 }), { x: 101, y: 199 }, { type: 'endpoint', index: 0 }],
    ['an ellipse corner scales', shape('ellipse'), { x: 100, y: 200 }, { type: 'resize', index: 3 }],
    ['nothing', shape('rect'), { x: 200, y: 150 }, { type: '', index: -1 }],
  ])('%s', (_, target, point, expected) => {
    expect(getShapeHandleHit(point, target, 18, 1)).toEqual(expected);
  });

  it('a press on overlapping shapes finds the one drawn later, edges included', () => {
    const first = shape('rect', { id: 'first' });
    const later = shape('ellipse', { id: 'later', x: 250, y: 150 });
    expect(hitTestShape({ x: 260, y: 160 }, [first, later])?.id).toBe('later');
    expect(hitTestShape({ x: 100, y: 100 }, [first, later])?.id).toBe('first');
    expect(hitTestShape({ x: 99, y: 100 }, [first, later])).toBeNull();
    const items = [{ assetId: 'a', x: 0, y: 0, width: 50, height: 50 }, { assetId: 'b', x: 40, y: 40, width: 50, height: 50 }] as ImportItem[];
    expect(hitTestImport({ x: 45, y: 45 }, items)?.assetId).toBe('b');
    expect(hitTestImport({ x: 90, y: 90 }, items)?.assetId).toBe('b');
    expect(hitTestImport({ x: 91, y: 45 }, items)).toBeNull();
  });

  it.each([
    [{ type: 'rotate', index: -1 }, shape('rect'), 'grab'],
    [{ type: 'vertex', index: 1 }, shape('rect'), 'move'],
    [{ type: 'resize', index: 0 }, shape('ellipse'), 'nwse-resize'],
    [{ type: 'resize', index: 3 }, shape('ellipse'), 'nesw-resize'],
    [{ type: 'endpoint', index: 0 }, shape('line', { startX: 0, startY: 0, endX: 100, endY: 10 }), 'ew-resize'],
    [{ type: 'endpoint', index: 0 }, shape('line', { startX: 0, startY: 0, endX: 10, endY: 100 }), 'ns-resize'],
    [{ type: 'endpoint', index: 0 }, shape('line', { startX: 0, startY: 0, endX: 100, endY: 100 }), 'nwse-resize'],
    [{ type: 'endpoint', index: 0 }, shape('line', { startX: 0, startY: 100, endX: 100, endY: 0 }), 'nesw-resize'],
  ] as const)('cursor over %o', (hit, target, cursor) => {
    expect(cursorForHandle(hit, target, true)).toBe(cursor);
  });

  it('without a handle, "move" over a shape and "crosshair" elsewhere', () => {
    expect(cursorForHandle({ type: '', index: -1 }, null, true)).toBe('move');
    expect(cursorForHandle({ type: '', index: -1 }, null, false)).toBe('crosshair');
  });
});
