// The import run against the real board model and undo history: one undo
// step for the whole run even while the user keeps writing, failures that
// keep what was placed, and a board switched away from in the middle.
import { describe, expect, test, vi } from 'vitest';
import { BoardModel } from '../src/model/board-model';
import { createBlankState, type BoardState, type StrokeRecord } from '../src/model/records';
import { History } from '../src/store/history';
import { UndoRecorder } from '../src/store/undo-recorder';
import { ImportRun, type FileImporter } from '../src/import/import-run';
import {
  IMPORT_CANCELLED_MESSAGE, IMPORT_OVER_BUDGET_MESSAGE, IMPORT_PAGE_DEADLINE_MS, MAX_PAGE_HEIGHT, PAGE_FULL_MESSAGE, untilStopped,
} from '../src/import/import-budget';
import type { PagePlacer } from '../src/import/page-placer';

const stroke = (id: string) => ({ id, style: 'pen', color: '#000', size: 2, points: [], rawPoints: [] }) as StrokeRecord;

/** A promise the test resolves when it chooses. */
function gate() {
  let open!: () => void;
  const promise = new Promise<void>((resolve) => (open = resolve));
  return { promise, open };
}

/** An importer that places `pages` pages, waiting at `gates[i]` before page i, failing at `failAt`. */
function documentImporter(pages: number, gates: Record<number, Promise<void>> = {}, failAt = -1): FileImporter {
  return async (file: File, top: number, placer: PagePlacer) => {
    let y = top;
    for (let i = 0; i < pages; i++) {
      await gates[i];
      if (i === failAt) throw new Error('第 5 页无法渲染');
      placer.setImportStatus(`正在导入 PDF · ${i + 1}/${pages}`);
      y = await placer.appendImportedBlob({
        blob: new Blob(['page']), pixelWidth: 1000, pixelHeight: 1400, top: y,
        name: `${file.name} · ${i + 1}`, type: 'pdf', groupId: 'g', groupIndex: i,
      });
    }
    return y;
  };
}

function setUp(pdf: FileImporter, board: BoardState = createBlankState(), visibleTop = 0, pageHidden = () => false) {
  const model = new BoardModel(board);
  const history = new History();
  model.useRecorder(new UndoRecorder(history));
  const toasts: string[] = [];
  const statuses: string[] = [];
  const stored: string[] = [];
  let saves = 0;
  let tool = 'pen';
  const run = new ImportRun({
    model,
    saveAsset: async () => {
      stored.push(`asset-${stored.length + 1}`);
      return stored.at(-1)!;
    },
    importers: { image: pdf, pdf, docx: pdf, text: pdf },
    logicalWidth: () => 1000,
    visibleTop: () => visibleTop,
    selectImport: () => undefined,
    selectSelectTool: () => (tool = 'select'),
    resizeBoard: () => undefined,
    scheduleSave: () => saves++,
    showToast: (text) => toasts.push(text),
    showStatus: (text) => statuses.push(text),
    emptyRenderHost: () => undefined,
    recoverFromStaleModule: () => false,
    pageHidden,
  });
  return { model, history, run, toasts, statuses, stored, saves: () => saves, tool: () => tool };
}

const file = (name: string) => new File(['x'], name);
const names = (model: BoardModel) => model.page.imports.map((item) => item.name);
const strokeIds = (model: BoardModel) => model.page.strokes.map((s) => s.id);

describe('an import run', () => {
  test('is one undo step; a stroke drawn during it stays its own step and never brings part of the run back', async () => {
    const second = gate();
    const { model, history, run, toasts, statuses, tool } = setUp(documentImporter(3, { 1: second.promise }));
    const heightBefore = model.page.height;
    const done = run.handleImportFiles([file('a.pdf')]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(names(model)).toEqual(['a.pdf · 1']);
    expect(run.importing).toBe(true);
    // The user writes while the rest of the document is still rendering.
    model.edit((edit) => edit.addStrokes([stroke('s')]));
    second.open();
    await done;

    expect(names(model)).toEqual(['a.pdf · 1', 'a.pdf · 2', 'a.pdf · 3']);
    expect(model.page.height).toBeGreaterThan(heightBefore);
    expect(toasts).toEqual(['已导入 1 个文件，可以直接在上面书写']);
    expect(statuses[0]).toBe('正在读取 a.pdf');
    expect(statuses.at(-1)).toBe('');
    expect(tool()).toBe('select');
    expect(history.undoStack).toHaveLength(2);

    expect(model.undo()).toBe(true);
    expect(names(model)).toEqual([]);
    expect(strokeIds(model)).toEqual(['s']);
    expect(model.page.height).toBe(heightBefore);
    expect(model.undo()).toBe(true);
    expect(names(model)).toEqual([]);
    expect(strokeIds(model)).toEqual([]);
    expect(model.redo() && model.redo()).toBe(true);
    expect(names(model)).toHaveLength(3);
    expect(strokeIds(model)).toEqual(['s']);
  });

  test('that fails keeps the pages placed before the failure as one step and leaves the redo list alone', async () => {
    const { model, history, run, toasts } = setUp(documentImporter(8, {}, 4));
    model.edit((edit) => edit.addStrokes([stroke('old')]));
    model.undo();
    expect(history.redoStack).toHaveLength(1);
    await run.handleImportFiles([file('b.pdf')]);
    expect(toasts).toEqual(['第 5 页无法渲染']);
    expect(names(model)).toEqual(['b.pdf · 1', 'b.pdf · 2', 'b.pdf · 3', 'b.pdf · 4']);
    expect(history.redoStack).toHaveLength(1);
    model.undo();
    expect(names(model)).toEqual([]);
  });

  test('that fails before placing anything leaves no undo step', async () => {
    const { history, run, toasts } = setUp(documentImporter(3, {}, 0));
    await run.handleImportFiles([file('c.pdf')]);
    expect(toasts).toEqual(['第 5 页无法渲染']);
    expect(history.undoStack).toHaveLength(0);
    expect(run.importing).toBe(false);
  });

  test('ends its step only after an edit open at its end (an eraser sweep) has finished its own', async () => {
    const { model, history, run } = setUp(documentImporter(2));
    model.edit((edit) => edit.addStrokes([stroke('a'), stroke('b')]));
    const sweep = model.begin();
    sweep.removeStrokes([model.page.strokes[0]]);
    await run.handleImportFiles([file('d.pdf')]);
    sweep.commit();
    expect(history.undoStack).toHaveLength(3);
    model.undo();
    expect([names(model), strokeIds(model)]).toEqual([[], ['b']]);
    model.undo();
    expect([names(model), strokeIds(model)]).toEqual([[], ['a', 'b']]);
  });

  test('stops quietly when another board opens in the middle, placing nothing on it', async () => {
    const second = gate();
    const { model, history, run, toasts } = setUp(documentImporter(3, { 1: second.promise }));
    const done = run.handleImportFiles([file('e.pdf')]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    // A second request during the run is ignored.
    await run.handleImportFiles([file('f.pdf')]);
    model.replace(createBlankState(), 'open');
    second.open();
    await done;
    expect(names(model)).toEqual([]);
    expect(history.undoStack).toHaveLength(0);
    expect(toasts).toEqual([]);
    expect(run.importing).toBe(false);
  });

  test('asks for a save at every placement, so the pages of a long run reach the store while it runs', async () => {
    const gates = [gate(), gate()];
    const { model, run, saves } = setUp(documentImporter(3, { 1: gates[0].promise, 2: gates[1].promise }));
    const done = run.handleImportFiles([file('long.pdf')]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect([names(model).length, saves()]).toEqual([1, 1]);
    gates[0].open();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect([names(model).length, saves()]).toEqual([2, 2]);
    gates[1].open();
    await done;
    expect(names(model)).toHaveLength(3);
    expect(saves()).toBeGreaterThanOrEqual(3);
  });

  test('stopped from the pill: the file in progress places nothing more, its importer is told, and what was placed stays as one step', async () => {
    const second = gate();
    let told: AbortSignal | undefined;
    const importer: FileImporter = async (f, top, placer) => {
      told = placer.signal;
      const y = await documentImporter(1)(f, top, placer);
      await second.promise;
      return documentImporter(2)(f, y, placer);
    };
    const { model, history, run, toasts, statuses, stored } = setUp(importer);
    const done = run.handleImportFiles([file('a.pdf'), file('b.pdf')]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(told?.aborted).toBe(false);
    run.cancelImport();
    expect(told?.aborted).toBe(true);
    second.open();
    await done;
    expect(names(model)).toEqual(['a.pdf · 1']);
    expect(stored).toHaveLength(1);
    expect(toasts).toEqual([IMPORT_CANCELLED_MESSAGE]);
    expect([run.importing, statuses.at(-1)]).toEqual([false, '']);
    expect(history.undoStack).toHaveLength(1);
    model.undo();
    expect(names(model)).toEqual([]);
    // The next run starts with a signal of its own.
    await run.handleImportFiles([file('c.pdf')]);
    expect(told?.aborted).toBe(false);
  });

  test('stops with a message at the page that would make the page taller than a stored page may be, storing nothing of it', async () => {
    // Each page is placed 900 units wide and 1,260 tall; the run starts 42 below the visible top.
    const top = MAX_PAGE_HEIGHT - 1_600;
    const { model, run, toasts, stored } = setUp(documentImporter(5), createBlankState(), top);
    await run.handleImportFiles([file('tall.pdf')]);
    expect(names(model)).toEqual(['tall.pdf · 1']);
    expect(stored).toHaveLength(1);
    expect(model.page.height).toBeLessThanOrEqual(MAX_PAGE_HEIGHT);
    expect(toasts).toEqual([PAGE_FULL_MESSAGE]);
  });

  test('is stopped as over budget when a page takes longer than the deadline, except while the page is hidden', async () => {
    vi.useFakeTimers();
    try {
      let hidden = true;
      let told: AbortSignal | undefined;
      // A page that never finishes: the importer waits until its run is stopped.
      const stuck: FileImporter = async (f, top, placer) => {
        told = placer.signal;
        const y = await documentImporter(1)(f, top, placer);
        return untilStopped(new Promise<number>(() => undefined), placer.signal).then(() => y);
      };
      const { model, run, toasts } = setUp(stuck, createBlankState(), 0, () => hidden);
      const done = run.handleImportFiles([file('stuck.pdf')]);
      await vi.advanceTimersByTimeAsync(IMPORT_PAGE_DEADLINE_MS * 3);
      // Nothing is rendered in a hidden window: the deadline waits for it.
      expect([run.importing, told?.aborted]).toEqual([true, false]);
      hidden = false;
      await vi.advanceTimersByTimeAsync(IMPORT_PAGE_DEADLINE_MS);
      await done;
      expect(told?.aborted).toBe(true);
      expect(toasts).toEqual([IMPORT_OVER_BUDGET_MESSAGE]);
      expect(names(model)).toEqual(['stuck.pdf · 1']);
      expect(run.importing).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });
});
