// When autosave writes, on a fake clock: a burst of changes is one write a
// moment after its last change, and a run of changes that never pauses (an
// import placing a page every second) is still written every few seconds.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { BoardModel } from '../src/model/board-model';
import { createBlankState, type BoardState } from '../src/model/records';
import { Autosave, MAX_SAVE_WAIT_MS } from '../src/store/autosave';
import type { BoardStore, SaveResult } from '../src/store/board-store';

/** A store that records the time of each save and the board's name then. */
function recordingStore() {
  const saves: { at: number; name: string }[] = [];
  const store = {
    async save(board: BoardState | (() => BoardState)) {
      const state = typeof board === 'function' ? board() : board;
      saves.push({ at: Date.now(), name: state.name });
      return 'database' as SaveResult;
    },
    keepFallbackCopy: () => true,
  };
  return { saves, store: store as unknown as BoardStore };
}

function autosaved() {
  const model = new BoardModel(createBlankState());
  const { saves, store } = recordingStore();
  const autosave = new Autosave(model, store, { showSaveState: () => {}, showToast: () => {} });
  autosave.start();
  const rename = (name: string) => model.edit((edit) => edit.setName(name), { undoable: false });
  return { model, saves, autosave, rename };
}

beforeEach(() => {
  vi.useFakeTimers({ now: 0 });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('autosave', () => {
  test('a burst of changes is one save, 380 ms after its last change', async () => {
    const { saves, rename } = autosaved();
    for (let i = 0; i < 5; i++) {
      rename(`第${i}稿`);
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(saves).toEqual([]);
    await vi.advanceTimersByTimeAsync(280);
    expect(saves).toEqual([{ at: 780, name: '第4稿' }]);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(saves).toHaveLength(1);
  });

  test('changes that never pause are saved at the latest two seconds after the first unsaved one', async () => {
    const { saves, rename, autosave } = autosaved();
    // An import run: a page placed every 300 ms, always within the delay, for ten seconds.
    for (let at = 0; at < 10_000; at += 300) {
      rename(`第${at}页`);
      await vi.advanceTimersByTimeAsync(300);
    }
    expect(MAX_SAVE_WAIT_MS).toBe(2000);
    // A save every two seconds of the run, each holding the board as it was then.
    expect(saves.map((save) => save.at)).toEqual([2000, 4100, 6200, 8300]);
    expect(saves.map((save) => save.name)).toEqual(['第1800页', '第3900页', '第6000页', '第8100页']);
    expect(autosave.unsaved).toBe(true);
    // The run ends: its last change is saved after the usual delay.
    await vi.advanceTimersByTimeAsync(380);
    expect(saves[saves.length - 1]).toEqual({ at: 10_280, name: '第9900页' });
    expect(autosave.unsaved).toBe(false);
  });

  test('saving at once ends the wait: the next change waits its own two seconds', async () => {
    const { saves, rename, autosave } = autosaved();
    const changeEvery200ms = async (from: number, to: number) => {
      for (let at = from; at < to; at += 200) {
        rename(`第${at}`);
        await vi.advanceTimersByTimeAsync(200);
      }
    };
    await changeEvery200ms(0, 1600);
    await autosave.saveNow();
    await changeEvery200ms(1600, 4000);
    expect(saves.map((save) => save.at)).toEqual([1600, 3600]);
  });
});
