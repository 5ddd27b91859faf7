// The selection on the live layer: a dashed frame around the selected shape
// or imported item, its handles, a short hint of what dragging does and, for
// a shape, the rotate handle. Sizes are screen pixels divided by the view's
// scale, so the overlay looks the same at every zoom.
import type { ImportItem, ShapeRecord } from '../model/records';
import {
  getShapeControlPoints,
  getShapeBounds,
  getShapeRotateHandle,
  getShapeTopMiddle,
  getShapeTransformCorners,
  getShapeVertexPoints,
  isLineShape,
  isVertexEditableShape,
  type Point,
} from './shapes';

export const OVERLAY_COLOR = '#355dff';
const HANDLE_FILL = '#ffffff';
const HANDLE_DIAMETER = 18;
const FONT = '"Microsoft YaHei", sans-serif';

export type SelectedTarget = { shape: ShapeRecord } | { item: ImportItem; groupSize: number };

/** What the hint label says about dragging the target. */
export function selectionHint(target: SelectedTarget): string {
  if ('item' in target) return target.groupSize > 1 ? '拖动整份文档 · 蓝点统一缩放' : '拖动移动 · 右下蓝点缩放';
  if (isVertexEditableShape(target.shape)) return '拖动每个顶点自由变形 · 上方圆点旋转';
  if (isLineShape(target.shape)) return '拖动端点调整 · 上方圆点旋转';
  return '拖动移动 · 蓝点缩放 · 上方圆点旋转';
}

function corners(item: ImportItem): Point[] {
  const { x, y, width, height } = item;
  return [{ x, y }, { x: x + width, y }, { x: x + width, y: y + height }, { x, y: y + height }];
}

/** Paints the overlay for `target` in page units; `visibleTop` is the top of the area in view. */
export function paintSelectionOverlay(context: CanvasRenderingContext2D, target: SelectedTarget, scale: number, visibleTop: number): void {
  const s = Math.max(0.01, scale);
  let frame: Point[];
  let handles: Point[];
  let blue: (index: number) => boolean;
  let bounds: { x: number; y: number };
  if ('shape' in target) {
    const { shape } = target;
    const polygon = isVertexEditableShape(shape);
    frame = polygon ? getShapeVertexPoints(shape) : getShapeTransformCorners(shape);
    handles = getShapeControlPoints(shape);
    blue = polygon ? () => false : isLineShape(shape) ? () => true : (i) => i === handles.length - 1;
    bounds = getShapeBounds(shape);
  } else {
    frame = corners(target.item);
    const [topLeft, topRight, bottomRight, bottomLeft] = frame;
    handles = [topLeft, topRight, bottomLeft, bottomRight];
    blue = (i) => i === 3;
    bounds = target.item;
  }

  context.save();
  context.strokeStyle = OVERLAY_COLOR;
  context.lineWidth = 2 / s;
  context.setLineDash([8 / s, 5 / s]);
  context.beginPath();
  frame.forEach((p, i) => (i ? context.lineTo(p.x, p.y) : context.moveTo(p.x, p.y)));
  context.closePath();
  context.stroke();
  context.setLineDash([]);

  if ('shape' in target) {
    const middle = getShapeTopMiddle(target.shape);
    const handle = getShapeRotateHandle(target.shape, s);
    context.beginPath();
    context.moveTo(middle.x, middle.y);
    context.lineTo(handle.x, handle.y);
    context.stroke();
    circle(context, handle, s, false);
  }
  handles.forEach((p, i) => circle(context, p, s, blue(i)));

  // The hint: 28 px above the item, but never above the top of the view.
  const text = selectionHint(target);
  context.font = `${12 / s}px ${FONT}`;
  const width = context.measureText(text).width + 18 / s;
  const top = Math.max(bounds.y - 28 / s, visibleTop + 4 / s);
  context.fillStyle = OVERLAY_COLOR;
  context.fillRect(bounds.x, top, width, 23 / s);
  context.fillStyle = HANDLE_FILL;
  context.fillText(text, bounds.x + 9 / s, top + 16 / s);
  context.restore();
}

function circle(context: CanvasRenderingContext2D, at: Point, s: number, blue: boolean): void {
  context.beginPath();
  context.arc(at.x, at.y, HANDLE_DIAMETER / 2 / s, 0, Math.PI * 2);
  context.fillStyle = blue ? OVERLAY_COLOR : HANDLE_FILL;
  context.fill();
  context.stroke();
}
