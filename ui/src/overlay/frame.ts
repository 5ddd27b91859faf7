// A frame is the whole active page as the receiver should show it, with the
// stroke in progress and the scroll position; it repairs whatever the
// receiver missed between frames.
import type { PageRecord, StrokeRecord } from '../model/records';
import type { PayloadFields } from './messages';
import { copySamples } from './samples';

export interface FrameSource {
  receiverId: string;
  activePage: number;
  coordinateWidth: number;
  page: PageRecord;
  currentStroke: StrokeRecord | null | undefined;
  scrollTop: number;
  scrollLogicalY: number;
}

/**
 * The frame's fields, in the order peers expect. Imported documents are never
 * mirrored. Committed strokes are shared, not copied: they never change after
 * commit, every transport clones or serialises the message as it sends it,
 * and sharing lets the frame's text come from each stroke's cached JSON. The
 * list itself, the shapes (edited in place) and the stroke in progress (still
 * growing) are copied.
 */
export function buildOverlayFramePayload(source: FrameSource): PayloadFields<'overlay-frame'> {
  const { page, currentStroke } = source;
  return {
    receiverId: source.receiverId,
    activePage: source.activePage,
    coordinateWidth: source.coordinateWidth,
    page: {
      ...page,
      strokes: Array.isArray(page.strokes) ? page.strokes.slice() : page.strokes,
      shapes: structuredClone(page.shapes),
      imports: [],
    },
    currentStroke: currentStroke ? { ...currentStroke, points: copySamples(currentStroke.points) } : null,
    scrollTop: source.scrollTop,
    scrollLogicalY: source.scrollLogicalY,
  };
}
