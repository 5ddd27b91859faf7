// What is selected on the active page: one shape or one imported item, by id.
// The selection names records by id, so a record replaced by an edit (a moved
// shape is a new record) stays selected; a page switch, a step through
// history or another board clears it.
import type { BoardChange } from '../../model/board-change';
import type { ImportItem, PageRecord, ShapeRecord } from '../../model/records';

export class Selection {
  private shapeId: string | null = null;
  private importId: string | null = null;

  constructor(
    private readonly activePage: () => PageRecord,
    /** Told whenever what is selected changes. */
    private readonly onChange: () => void = () => {},
  ) {}

  /** The selected shape on the active page; none when its id is no longer there. */
  get shape(): ShapeRecord | null {
    const id = this.shapeId;
    return id === null ? null : this.activePage().shapes.find((shape) => shape?.id === id) ?? null;
  }

  /** The selected imported item on the active page; none when it is no longer there. */
  get importItem(): ImportItem | null {
    const id = this.importId;
    if (id === null || this.shapeId !== null) return null;
    return this.activePage().imports.find((item) => item?.assetId === id) ?? null;
  }

  get selectedShapeId(): string | null {
    return this.shapeId;
  }

  get selectedImportId(): string | null {
    return this.importId;
  }

  selectShape(id: string): void {
    this.set(id, null);
  }

  selectImport(assetId: string): void {
    this.set(null, assetId);
  }

  clear(): void {
    this.set(null, null);
  }

  /** Follows the board: another board, a step through history or another page clears the selection. */
  follow(change: BoardChange): void {
    if (change.type === 'replaced' || change.boardFields.has('activePage')) this.clear();
  }

  private set(shapeId: string | null, importId: string | null): void {
    if (shapeId === this.shapeId && importId === this.importId) return;
    this.shapeId = shapeId;
    this.importId = importId;
    this.onChange();
  }
}
