// The board model with the real undo history behind it: what each edit tells
// its followers, when an edit becomes an undo step, and how undo and redo
// replace the pages.
import { describe, expect, test } from 'vitest';
import { BoardModel } from '../src/model/board-model';
import type { BoardChange } from '../src/model/board-change';
import { createBlankState, type StrokeRecord } from '../src/model/records';
import { History } from '../src/store/history';
import { UndoRecorder } from '../src/store/undo-recorder';

const stroke = (id: string) => ({ id, style: 'pen', color: '#000', size: 2, points: [], rawPoints: [] }) as StrokeRecord;

function setUp() {
  const model = new BoardModel(createBlankState());
  const history = new History();
  model.useRecorder(new UndoRecorder(history));
  const changes: BoardChange[] = [];
  model.subscribe((change) => changes.push(change));
  return { model, history, changes };
}

const ids = (model: BoardModel) => model.page.strokes.map((s) => s.id);

describe('edits', () => {
  test('a committed edit tells what it added and removed, once, and becomes one undo step', () => {
    const { model, history, changes } = setUp();
    const [a, b] = [stroke('a'), stroke('b')];
    model.edit((edit) => edit.addStrokes([a, b]));
    model.edit((edit) => {
      edit.removeStrokes([a]);
      edit.setPaper('grid');
    });
    expect(changes).toHaveLength(2);
    expect(changes[0]).toMatchObject({ type: 'edited', added: [a, b], removed: [], undoable: true, final: true });
    expect(changes[1]).toMatchObject({ type: 'edited', added: [], removed: [a] });
    expect(changes[1].type === 'edited' && [...changes[1].pageFields]).toEqual(['paper']);
    expect(history.undoStack).toHaveLength(2);
    expect(ids(model)).toEqual(['b']);
  });

  test('publishing mid-edit tells the followers early; the edit is still one undo step', () => {
    const { model, history, changes } = setUp();
    model.edit((edit) => edit.addStrokes([stroke('a'), stroke('b'), stroke('c')]));
    changes.length = 0;
    const edit = model.begin();
    edit.removeStrokes([model.page.strokes[0]]);
    edit.publish();
    edit.removeStrokes([model.page.strokes[0]]);
    edit.commit();
    expect(changes.map((c) => c.type === 'edited' && [c.removed.map((s) => s.id), c.final])).toEqual([
      [['a'], false],
      [['b'], true],
    ]);
    expect(history.undoStack).toHaveLength(2);
    expect(model.undo()).toBe(true);
    expect(ids(model)).toEqual(['a', 'b', 'c']);
  });

  test('an edit that changed nothing leaves no undo step and tells nobody; redo is emptied by any undoable edit', () => {
    const { model, history, changes } = setUp();
    model.edit((edit) => edit.addStrokes([stroke('a')]));
    model.undo();
    expect(history.redoStack).toHaveLength(1);
    changes.length = 0;
    const edit = model.begin();
    edit.removeStrokes([stroke('not-on-the-page')]);
    edit.commit();
    expect(changes).toEqual([]);
    expect(history.undoStack).toHaveLength(0);
    expect(history.redoStack).toHaveLength(0);
  });

  test('cancel leaves no trace, unless the edit already changed the board: then it stays one step', () => {
    const { model, history } = setUp();
    model.begin().cancel();
    expect(history.undoStack).toHaveLength(0);
    model.edit((edit) => edit.addStrokes([stroke('a')]));
    const edit = model.begin();
    edit.removeStrokes(model.page.strokes.slice());
    edit.publish();
    edit.cancel();
    expect(ids(model)).toEqual([]);
    expect(history.undoStack).toHaveLength(2);
    expect(() => edit.addStrokes([stroke('late')])).toThrow('This edit has already ended');
  });

  test('edits that are no undo step run beside a gesture; a second undoable edit is refused', () => {
    const { model, history, changes } = setUp();
    const gesture = model.begin();
    model.edit((edit) => edit.setHeight(4000), { undoable: false });
    expect(() => model.begin()).toThrow('An undoable edit is already open');
    expect(() => model.undo()).toThrow();
    gesture.addStrokes([stroke('a')]);
    gesture.commit();
    expect(changes.map((c) => c.type === 'edited' && c.undoable)).toEqual([false, true]);
    expect(history.undoStack).toHaveLength(1);
    expect(model.page.height).toBe(4000);
  });

  test('a stroke added and removed within one publish reaches nobody', () => {
    const { model, changes } = setUp();
    const a = stroke('a');
    model.edit((edit) => {
      edit.addStrokes([a]);
      edit.removeStrokes([a]);
    });
    expect(changes).toEqual([]);
  });
});

describe('recording devices', () => {
  test('a new choice is told once and keeps unknown fields; the same choice again tells nobody', () => {
    const { model, history, changes } = setUp();
    model.state.mediaDevices = { cameraId: '', microphoneId: '', later: 'kept' };
    const choose = (cameraId: string, microphoneId: string) =>
      model.edit((edit) => edit.setMediaDevices({ cameraId, microphoneId }), { undoable: false });
    choose('cam-2', 'mic-1');
    choose('cam-2', 'mic-1');
    expect(model.state.mediaDevices).toEqual({ cameraId: 'cam-2', microphoneId: 'mic-1', later: 'kept' });
    expect(changes.map((c) => c.type === 'edited' && [...c.boardFields])).toEqual([['mediaDevices']]);
    expect(history.undoStack).toHaveLength(0);
  });
});

describe('a step kept without a change', () => {
  test('grabbing a shape without moving it is still one undo step; a plain unchanged edit is none', () => {
    const { model, history } = setUp();
    model.begin({ keepStep: true }).commit();
    expect(history.undoStack).toHaveLength(1);
    model.begin().commit();
    expect(history.undoStack).toHaveLength(1);
  });
});

describe('replacing the board', () => {
  test('undo and redo replace the pages and say so; another board empties the history', () => {
    const { model, history, changes } = setUp();
    model.edit((edit) => edit.addStrokes([stroke('a')]));
    changes.length = 0;
    expect(model.undo()).toBe(true);
    expect(model.redo()).toBe(true);
    expect(model.redo()).toBe(false);
    expect(changes).toEqual([{ type: 'replaced', cause: 'undo' }, { type: 'replaced', cause: 'redo' }]);
    expect(ids(model)).toEqual(['a']);
    const other = createBlankState('另一份');
    model.replace(other, 'open');
    expect(model.state).toBe(other);
    expect(history.undoStack).toHaveLength(0);
    expect(changes.at(-1)).toEqual({ type: 'replaced', cause: 'open' });
  });

  test('the board cannot be replaced during an edit', () => {
    const { model } = setUp();
    model.begin();
    expect(() => model.replace(createBlankState(), 'open')).toThrow();
  });
});
