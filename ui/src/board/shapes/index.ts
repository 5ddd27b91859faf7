// Shape geometry as pure functions over shape records, and the canvas painter.
export { STANDARD_SHAPES, type StandardShapeType } from './standard-shapes';
export { rotatePoint, unrotatePoint, toShapeLocalPoint, type Point, type ShapeInput } from './points';
export {
  baseShapePoints,
  defaultShapeVertexPoints,
  getShapeLinePoints,
  getShapeTransformCorners,
  getShapeVertexPoints,
  isVertexEditableShape,
} from './corners';
export { ellipsePath, formatPathNumber, getShapePathData, pathFromPoints } from './path';
export { getShapeBounds, type ShapeBounds } from './bounds';
export { drawShapes, getShapeStrokeStyle, type PaintRect, type PathMaker, type ShapeCanvas, type ShapeStrokeStyle } from './draw';
export { getShapeControlPoints, getShapeRotateHandle, getShapeTopMiddle, isLineShape, ROTATE_HANDLE_DISTANCE } from './handles';
