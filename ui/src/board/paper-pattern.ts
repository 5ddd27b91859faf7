// The paper pattern on a canvas: PNG export and the recording scene draw the
// same paper the screen paints with style rules, in page units.

/** The subset of a 2D context the pattern needs, so offscreen contexts work too. */
export type PaperContext = Pick<
  CanvasRenderingContext2D,
  'save' | 'restore' | 'beginPath' | 'moveTo' | 'lineTo' | 'arc' | 'fill' | 'stroke' | 'fillStyle' | 'strokeStyle' | 'lineWidth'
>;

export interface PaperRect { x: number; y: number; width: number; height: number }

/** The last grid position (first + k·step, k ≥ 0) at or before `edge`. */
const firstPosition = (first: number, step: number, edge: number): number =>
  first + Math.max(0, Math.floor((edge - first) / step)) * step;

/**
 * Draws the paper pattern of `style` in page units over the page, or over the
 * part of `rect` that lies on the page. Elements start at the last grid
 * position at or before the area's left and top edges and stop before its
 * right and bottom edges; nothing is clipped. Each kind of element goes into
 * one path, so a tall dotted page costs one fill rather than thousands.
 */
export function drawPaperPattern(
  ctx: PaperContext,
  style: unknown,
  patternColor = '#d9d8d2',
  page: { width: number; height: number },
  rect?: PaperRect,
): void {
  ctx.save();
  ctx.strokeStyle = patternColor;
  ctx.fillStyle = patternColor;
  ctx.lineWidth = 1;

  const left = rect ? Math.max(0, rect.x) : 0;
  const top = rect ? Math.max(0, rect.y) : 0;
  const right = rect ? Math.min(page.width, rect.x + rect.width) : page.width;
  const bottom = rect ? Math.min(page.height, rect.y + rect.height) : page.height;
  // An empty or broken area draws nothing (a backwards line would still show).
  const drawable = [left, top, right, bottom].every(Number.isFinite) && right > left && bottom > top;

  if (drawable && style === 'dots') {
    const x0 = firstPosition(47, 48, left);
    const y0 = firstPosition(47, 48, top);
    if (x0 < right && y0 < bottom) {
      ctx.beginPath();
      for (let y = y0; y < bottom; y += 48) {
        for (let x = x0; x < right; x += 48) {
          // Each dot is its own sub-path; without the move the arcs would be joined.
          ctx.moveTo(x + 1, y);
          ctx.arc(x, y, 1, 0, Math.PI * 2);
        }
      }
      ctx.fill();
    }
  } else if (drawable && style === 'grid') {
    ctx.beginPath();
    for (let x = firstPosition(63, 64, left); x < right; x += 64) {
      ctx.moveTo(x, top);
      ctx.lineTo(x, bottom);
    }
    for (let y = firstPosition(63, 64, top); y < bottom; y += 64) {
      ctx.moveTo(left, y);
      ctx.lineTo(right, y);
    }
    ctx.stroke();
  } else if (drawable && style === 'lines') {
    ctx.beginPath();
    for (let y = firstPosition(64, 64, top); y < bottom; y += 64) {
      ctx.moveTo(left, y);
      ctx.lineTo(right, y);
    }
    ctx.stroke();
  }

  ctx.restore();
}
