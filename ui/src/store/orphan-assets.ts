// Pictures left behind: an import stores each page's picture before the board
// names it, so a run killed half way leaves stored pictures no board will
// ever show (135 stored for 83 items after four killed runs). Once per start,
// after the board is shown, those are removed.
//
// Another board page open beside this one may be in the middle of an import
// whose pictures no board names yet, and only that page knows them: while
// one is open, nothing is removed. Each board page holds a shared lock for
// its lifetime so that the others can tell.
import type { BoardState } from '../model/records';
import { textsOfBoard } from './asset-references';
import type { BoardStore } from './board-store';

const PAGE_LOCK = 'quillex-board-page';

export type PageLocks = Pick<LockManager, 'request' | 'query'>;

function platformLocks(): PageLocks | null {
  return typeof navigator !== 'undefined' && navigator.locks ? navigator.locks : null;
}

/** Holds this page's lock until the page goes; settles once it is held (or cannot be). */
export function holdPageLock(locks: PageLocks | null = platformLocks()): Promise<void> {
  if (!locks) return Promise.resolve();
  return new Promise<void>((held) => {
    locks
      .request(PAGE_LOCK, { mode: 'shared' }, () => {
        held();
        return new Promise<void>(() => {});
      })
      .catch(() => held());
  });
}

/**
 * Removes the stored assets that no stored board and not `board` (the one in
 * memory, with no history yet) names, unless another board page is open or
 * the platform cannot tell. Answers how many were removed; never rejects.
 */
export async function removeOrphanAssets(
  store: BoardStore,
  board: BoardState,
  pageLock: Promise<void>,
  locks: PageLocks | null = platformLocks(),
): Promise<number> {
  // Taken now: the board may change (an item removed, to be undone) while the lock is asked about.
  const texts = textsOfBoard(board);
  try {
    if (!locks) return 0;
    await pageLock;
    const { held = [] } = await locks.query();
    if (held.filter((lock) => lock.name === PAGE_LOCK).length !== 1) return 0;
    return await store.removeUnreferencedAssets(texts);
  } catch (error) {
    console.warn('Unused pictures could not be removed', error);
    return 0;
  }
}
