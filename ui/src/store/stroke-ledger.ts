// The page's record of which strokes the board store already holds, so that a
// save sends only what is new. A save after one new stroke on a page of
// thousands posts that one stroke plus the list of keys, instead of cloning
// every sample of every stroke on the page's thread.
//
// Committed stroke records are never changed, only replaced, so a record
// that was sent once stays valid for as long as the store holds its key. The
// key belongs to the record object (a WeakMap), not to the stroke's id: old
// boards may repeat ids, and a replaced record is a new object.

import { uid, type BoardState } from '../model/records';
import type { BoardDelta, PageDelta, StrokeKeys } from './board-store-protocol';

const isObject = (value: unknown): value is object => typeof value === 'object' && value !== null;

export interface PreparedSave {
  delta: BoardDelta;
  /** Call once the delta has surely been handed to the store (the post did not throw). */
  commit(): void;
}

export class StrokeLedger {
  private readonly keys = new WeakMap<object, string>();
  /** Keys the store holds, as far as the page knows (the store may hold more). */
  private held = new Set<string>();
  private nextKey = 0;
  /** The database keeps strokes under these keys across runs: each run's keys carry a tag of their own. */
  private readonly keyTag = uid().slice(0, 8);

  /** The key of a stroke record, given on first sight; page keys start with "p" and the run's tag. */
  private keyOf(stroke: unknown): string {
    if (isObject(stroke)) {
      const known = this.keys.get(stroke);
      if (known !== undefined) return known;
    }
    const key = `p${this.keyTag}.${(this.nextKey++).toString(36)}`;
    // A non-record entry cannot be remembered; it is simply sent each time.
    if (isObject(stroke)) this.keys.set(stroke, key);
    return key;
  }

  /**
   * The delta that saves `state`. Nothing is marked as sent until `commit`,
   * so a delta that never reached the store is sent again in full next time.
   */
  prepare(state: BoardState, savedAt: number): PreparedSave {
    const referenced = new Set<string>();
    const strokes: [string, unknown][] = [];
    const { pages, ...board } = state;
    const pageDeltas: PageDelta[] = pages.map((page) => {
      const { strokes: list, ...fields } = page;
      if (!Array.isArray(list)) return { fields: { ...page }, strokeKeys: null };
      const strokeKeys = list.map((stroke: unknown) => {
        const key = this.keyOf(stroke);
        if (!this.held.has(key) && !referenced.has(key)) strokes.push([key, stroke]);
        referenced.add(key);
        return key;
      });
      return { fields, strokeKeys };
    });
    const release: string[] = [];
    for (const key of this.held) if (!referenced.has(key)) release.push(key);
    return {
      delta: { board, pages: pageDeltas, strokes, release, savedAt },
      commit: () => {
        this.held = referenced;
      },
    };
  }

  /**
   * Registers the strokes of a board the store has just read (received as
   * `state`) under the keys the store gave them, so saving that board later
   * sends none of them.
   */
  adopt(state: unknown, strokeKeys: StrokeKeys): void {
    if (!isObject(state)) return;
    const pages: unknown = (state as { pages?: unknown }).pages;
    if (!Array.isArray(pages)) return;
    pages.forEach((page: unknown, pageIndex) => {
      const keys = strokeKeys[pageIndex];
      const list = isObject(page) ? (page as { strokes?: unknown }).strokes : undefined;
      if (!keys || !Array.isArray(list)) return;
      list.forEach((stroke: unknown, index) => {
        const key = keys[index];
        if (!isObject(stroke) || typeof key !== 'string') return;
        this.keys.set(stroke, key);
        this.held.add(key);
      });
    });
  }

  /** The store lost its strokes (its worker was replaced): the next save sends every stroke. */
  reset(): void {
    this.held = new Set();
  }

  /** How many strokes the store holds as far as the page knows. */
  get heldCount(): number {
    return this.held.size;
  }
}
