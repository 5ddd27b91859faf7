// What a change of the board tells the code that follows it: the vector
// layer, the paper view, history, autosave, and later the overlay, the
// recording scene and the import tiles. One change describes everything an
// edit did since it last told anyone, so a follower never reads half an edit.
import type { PageRecord, StrokeRecord } from './records';

/** Fields of a page that an edit can set; strokes travel in `added` and `removed`. */
export type PageField = 'paper' | 'background' | 'height' | 'autoBlankPageAdded' | 'shapes' | 'imports';

/** Fields of the board itself. */
export type BoardField = 'name' | 'activePage' | 'coordinateWidth' | 'mediaDevices';

/**
 * Why the whole board (or all of its pages) was replaced: the start-up read,
 * another document opened or created, or a step through the undo history.
 */
export type ReplaceCause = 'load' | 'open' | 'new' | 'undo' | 'redo';

export type BoardChange =
  | {
      readonly type: 'edited';
      /** The page the edit worked on (the active page when it began). */
      readonly page: PageRecord;
      /** Strokes appended to the end of the page, in order. */
      readonly added: readonly StrokeRecord[];
      /** Strokes taken off the page. */
      readonly removed: readonly StrokeRecord[];
      readonly pageFields: ReadonlySet<PageField>;
      readonly boardFields: ReadonlySet<BoardField>;
      /** Whether the edit becomes a step of the undo history. */
      readonly undoable: boolean;
      /** The last change of its edit: the edit is committed. */
      readonly final: boolean;
    }
  | { readonly type: 'replaced'; readonly cause: ReplaceCause };

export type ChangeListener = (change: BoardChange) => void;

/** Whether a change can alter what the active page shows as a whole (not just strokes). */
export function changesPageLook(change: BoardChange): boolean {
  return change.type === 'replaced' || change.boardFields.has('activePage');
}
