// The shapes the board offers, in the order of the shape popover.

export const STANDARD_SHAPES = [
  { id: 'line', label: '直线' },
  { id: 'arrow', label: '箭头' },
  { id: 'rect', label: '矩形' },
  { id: 'square', label: '正方形' },
  { id: 'ellipse', label: '椭圆' },
  { id: 'circle', label: '圆' },
  { id: 'triangle', label: '三角形' },
  { id: 'rightTriangle', label: '直角三角形' },
  { id: 'diamond', label: '菱形' },
  { id: 'trapezoid', label: '梯形' },
  { id: 'parallelogram', label: '平行四边形' },
] as const;

export type StandardShapeType = (typeof STANDARD_SHAPES)[number]['id'];
