// One import run: the files the user chose (or pasted) placed one below the
// other on the active page, each stored raster first, as one undo step.
//
// A run can take seconds (a forty-page PDF), and the user may keep writing
// meanwhile, so it holds no open edit: every placement is an edit of its own,
// and the run becomes one undo step when it ends (see BoardModel.beginRun).
// Each placement asks for a save, so the pages of a long run reach the store
// while it runs. The user can stop a run from the status pill, and a run that
// places nothing for too long (a hostile file) is stopped as over budget.
import type { BoardModel, EditRun } from '../model/board-model';
import type { BoardState, ImportItem } from '../model/records';
import {
  collectPastedImageFiles,
  getImportDoneMessage,
  getImportExtension,
  getImportFailureMessage,
  getImportFileKind,
  getImportReadingStatus,
  getUnsupportedFileMessage,
  type ImportFileKind,
  type PastedItem,
} from './file-kinds';
import {
  IMPORT_PAGE_DEADLINE_MS, ImportCancelled, ImportOverBudget, MAX_PAGE_HEIGHT, PAGE_FULL_MESSAGE, throwIfStopped,
} from './import-budget';
import type { PagePlacer, PlacedBlob } from './page-placer';
import { getImportStartY, placeImportItem } from './placement';
import { getImageDimensions } from './raster';

/** Places one file at `top` and answers the y of the next item. */
export type FileImporter = (file: File, top: number, placer: PagePlacer) => Promise<number>;

export interface ImportRunHost {
  readonly model: BoardModel;
  /** Stores a raster under a fresh key and answers the key. */
  saveAsset(blob: Blob): Promise<string>;
  importers: Record<ImportFileKind, FileImporter>;
  logicalWidth(): number;
  /** The top of the visible rectangle, page units. */
  visibleTop(): number;
  selectImport(assetId: string): void;
  /** Makes the select tool the active one. */
  selectSelectTool(): void;
  /** The page grew: lay it out and redraw. */
  resizeBoard(): void;
  scheduleSave(): void;
  showToast(text: string): void;
  /** Shows the status pill with the text, or hides it for an empty text. */
  showStatus(text: string): void;
  /** Empties the off-screen container Word documents are laid out in. */
  emptyRenderHost(): void;
  /** Whether the failure was a stale module and a reload is under way. */
  recoverFromStaleModule(error: unknown): boolean;
  /** Whether the board's page is hidden (a minimised window), when nothing is rendered and the page deadline waits. */
  pageHidden(): boolean;
}

/** A run in progress: its board, its undo step, the items it placed, and each page's height before and after it. */
interface RunState {
  board: BoardState;
  run: EditRun;
  placed: Set<string>;
  heights: Map<string, { before: number; after: number }>;
  /** Aborted, with the reason, when the user stops the run or it goes past its budget. */
  stop: AbortController;
  /** Stops the run when the page in progress takes too long. */
  pageClock?: ReturnType<typeof setTimeout>;
}

/** Thrown inside a run whose board was replaced by another one: the run just stops. */
class BoardLeft extends Error {}

export class ImportRun implements PagePlacer {
  /** Whether a run is in progress. */
  importing = false;
  /** The current run: its board, its undo step, and what it placed. */
  private current: RunState | null = null;
  /** Stands in for a run's signal outside a run: never aborted. */
  private readonly idle = new AbortController();

  constructor(private readonly host: ImportRunHost) {}

  /** The y of the first item of a run: just below the top of what the user sees. */
  getImportStartY(): number {
    return getImportStartY(this.host.visibleTop());
  }

  setImportStatus(text = ''): void {
    this.host.showStatus(text);
  }

  /** Aborted, with the reason, when the current run is stopped: by the user, or for going past its budget. */
  get signal(): AbortSignal {
    return (this.current?.stop ?? this.idle).signal;
  }

  /** Stops the current run: what it placed stays, the file in progress places nothing more. */
  cancelImport(): void {
    this.current?.stop.abort(new ImportCancelled());
  }

  /** Starts the clock of the next page: a run that places nothing within the deadline is stopped as over budget. */
  private restartPageClock(current: RunState): void {
    clearTimeout(current.pageClock);
    current.pageClock = setTimeout(() => {
      if (this.host.pageHidden()) this.restartPageClock(current);
      else current.stop.abort(new ImportOverBudget());
    }, IMPORT_PAGE_DEADLINE_MS);
  }

  /** Imports the files in order; completes when the run has ended, well or not. */
  async handleImportFiles(files: readonly File[]): Promise<void> {
    if (this.importing || !files.length) return;
    this.importing = true;
    const model = this.host.model;
    const current: RunState = {
      board: model.state, run: model.beginRun(), placed: new Set(), heights: new Map(), stop: new AbortController(),
    };
    this.current = current;
    let count = 0;
    try {
      let y = this.getImportStartY();
      for (const file of files) {
        this.setImportStatus(getImportReadingStatus(file.name));
        const kind = getImportFileKind(file);
        if (!kind) throw new Error(getUnsupportedFileMessage(getImportExtension(file.name)));
        this.restartPageClock(current);
        y = await this.host.importers[kind](file, y, this);
        count++;
      }
      this.endRun(current, true);
      this.host.resizeBoard();
      this.host.scheduleSave();
      this.host.selectSelectTool();
      this.host.showToast(getImportDoneMessage(count));
    } catch (error) {
      this.endRun(current, false);
      if (error instanceof BoardLeft || this.host.recoverFromStaleModule(error)) return;
      this.host.showToast(getImportFailureMessage(error));
      this.host.resizeBoard();
      this.host.scheduleSave();
    } finally {
      clearTimeout(current.pageClock);
      this.current = null;
      this.importing = false;
      this.setImportStatus('');
      this.host.emptyRenderHost();
    }
  }

  /**
   * Imports the pictures of a paste. Text pastes are left to the page; a
   * paste during a run is swallowed.
   */
  handlePaste(event: ClipboardEvent): void {
    const items = event.clipboardData?.items as ArrayLike<PastedItem> | undefined;
    if (!items) return;
    const files = collectPastedImageFiles(items, Date.now());
    if (!files.length) return;
    event.preventDefault();
    void this.handleImportFiles(files);
  }

  /**
   * Stores the raster, appends its item under the others of the run and
   * selects it; answers the next y. An item that would make the page taller
   * than a stored page may be ends the run instead, before it is stored.
   */
  async appendImportedBlob(page: PlacedBlob): Promise<number> {
    const current = this.current;
    if (!current) throw new Error('An item can only be placed during an import run');
    throwIfStopped(current.stop.signal);
    let { pixelWidth, pixelHeight } = page;
    if (!pixelWidth || !pixelHeight) ({ width: pixelWidth, height: pixelHeight } = await getImageDimensions(page.blob));
    const model = this.host.model;
    const place = (assetId: string) => {
      const placement = placeImportItem(
        {
          assetId,
          name: page.name,
          type: page.type,
          groupId: page.groupId,
          groupIndex: page.groupIndex,
          sourcePixelWidth: pixelWidth,
          sourcePixelHeight: pixelHeight,
        },
        page.top,
        this.host.logicalWidth(),
        model.page.height,
      );
      if (placement.pageHeight > MAX_PAGE_HEIGHT) throw new Error(PAGE_FULL_MESSAGE);
      return placement;
    };
    place('');
    const assetId = await this.host.saveAsset(page.blob);
    // Another board opened while the raster was stored: nothing more goes anywhere.
    if (model.state !== current.board) throw new BoardLeft();
    const target = model.page;
    const placement = place(assetId);
    const before = current.heights.get(target.id)?.before ?? target.height;
    model.edit((edit) => {
      edit.replaceImports([...edit.page.imports, placement.item]);
      edit.setHeight(placement.pageHeight);
    }, { undoable: false });
    current.heights.set(target.id, { before, after: target.height });
    current.placed.add(assetId);
    this.host.selectImport(assetId);
    this.host.resizeBoard();
    this.host.scheduleSave();
    this.restartPageClock(current);
    return placement.nextY;
  }

  /**
   * Makes the run's placements one undo step, or none when nothing was
   * placed. Undoing it takes the run's items off every page and gives a page
   * its height back unless something else has grown it since.
   */
  private endRun(current: RunState, succeeded: boolean): void {
    const { run, placed, heights } = current;
    if (!placed.size) {
      run.abandon();
      return;
    }
    run.end((pages) => {
      for (const page of pages) {
        if (!page.imports.some((item: ImportItem) => placed.has(item?.assetId))) continue;
        page.imports = page.imports.filter((item) => !placed.has(item?.assetId));
        const height = heights.get(page.id);
        if (height && page.height === height.after) page.height = height.before;
      }
    }, { clearRedo: succeeded });
  }
}
