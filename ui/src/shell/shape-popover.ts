// The shape popover "插入图形": eleven buttons, one per standard shape, each
// with a small outline drawn by the same geometry as the board. Choosing one
// selects the shape tool for it. It opens beside the rail's shape button.
import { getShapePathData, STANDARD_SHAPES } from '../board/shapes';
import { placeBesideButton } from './placement';

const SVG_NS = 'http://www.w3.org/2000/svg';

export interface ShapePopoverActions {
  /** Selects the shape tool (announcing the shape type drawn next). */
  selectShapeTool(): void;
  chooseShapeType(type: string): void;
  /** Closes the other popovers of the rail. */
  hideOtherPopovers(): void;
  showToast(text: string): void;
}

/** The icon of a shape type: its outline in a 36 × 26 box. */
function icon(type: string): SVGSVGElement {
  const svg = document.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('viewBox', '0 0 36 26');
  svg.setAttribute('aria-hidden', 'true');
  const path = document.createElementNS(SVG_NS, 'path');
  const box = type === 'square' || type === 'circle' ? { x: 8, y: 3, width: 20, height: 20 } : { x: 3, y: 3, width: 30, height: 20 };
  const line = type === 'line' || type === 'arrow' ? { startX: 3, startY: 23, endX: 33, endY: 3 } : {};
  path.setAttribute('d', getShapePathData({ type, ...box, rotation: 0, ...line }));
  svg.appendChild(path);
  return svg;
}

export class ShapePopover {
  constructor(
    private readonly button: HTMLElement,
    private readonly popover: HTMLElement,
    private readonly grid: HTMLElement,
    private readonly actions: ShapePopoverActions,
  ) {}

  bind(): void {
    for (const shape of STANDARD_SHAPES) {
      const choice = document.createElement('button');
      choice.type = 'button';
      choice.dataset.shapeType = shape.id;
      choice.setAttribute('aria-label', shape.label);
      const name = document.createElement('span');
      name.textContent = shape.label;
      choice.append(icon(shape.id), name);
      choice.addEventListener('click', () => this.choose(shape.id, shape.label));
      this.grid.appendChild(choice);
    }
    this.button.addEventListener('click', () => this.toggle());
  }

  get open(): boolean {
    return !this.popover.hidden;
  }

  contains(target: Node): boolean {
    return this.popover.contains(target) || this.button.contains(target);
  }

  /** Opens the popover (selecting the shape tool first), or closes it. */
  toggle(): void {
    const wasHidden = this.popover.hidden;
    if (wasHidden) this.actions.selectShapeTool();
    this.actions.hideOtherPopovers();
    this.hide();
    if (!wasHidden) return;
    const popover = this.popover;
    if (popover.parentElement !== document.body) document.body.appendChild(popover);
    popover.hidden = false;
    this.button.setAttribute('aria-expanded', 'true');
    this.button.classList.add('active');
    placeBesideButton(popover, this.button);
  }

  hide(): void {
    this.popover.hidden = true;
    this.button.setAttribute('aria-expanded', 'false');
  }

  private choose(type: string, label: string): void {
    for (const choice of Array.from(this.grid.querySelectorAll<HTMLElement>('[data-shape-type]'))) {
      choice.classList.toggle('active', choice.dataset.shapeType === type);
    }
    this.actions.chooseShapeType(type);
    this.hide();
    this.actions.showToast(`已选择${label || '图形'}，拖拽生成`);
  }
}
