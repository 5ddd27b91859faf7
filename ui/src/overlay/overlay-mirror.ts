// The receiver's copy of the publisher's page. Frames replace it, the other
// messages patch it, and every message answers what changed so the view
// redraws only that: a commit appends one stroke, an erase removes a few,
// a frame repaints the page. Strokes are indexed by id, so repeats that
// arrive by several transports add a stroke once.
import type { PageRecord, StrokeRecord } from '../model/records';
import { isNumber, isRecord } from '../model/values';
import { applyOverlayCommitChunk, type CommitBuffer } from './commit-chunks';
import { applyOverlayLiveDelta } from './live-delta';
import { SITE_RELAY_SOURCE_ID } from './messages';

/** Where the view should scroll to; `logicalY` in page units, `top` in pixels (frames only). */
export interface ScrollTarget {
  logicalY: number | null;
  top: number | null;
}

export type MirrorChange =
  | { type: 'ignored' }
  | { type: 'scrolled'; scroll: ScrollTarget }
  | { type: 'live'; scroll: ScrollTarget }
  /** `stroke` is null while a commit is still missing chunks. */
  | { type: 'committed'; stroke: StrokeRecord | null; liveDropped: boolean; scroll: ScrollTarget }
  | { type: 'erased'; strokeIds: string[]; liveDropped: boolean; scroll: ScrollTarget }
  /** `layout` when the paper, height and canvas size must be applied again. */
  | { type: 'frame'; layout: boolean; scroll: ScrollTarget };

const IGNORED: MirrorChange = { type: 'ignored' };

export function applyOverlayErase<T extends { id?: unknown }>(strokes: T[], ids: Iterable<string>): T[] {
  const erased = new Set(ids);
  return erased.size ? strokes.filter((stroke) => !erased.has(stroke.id as string)) : strokes;
}

const finiteOrNull = (value: unknown): number | null => (isNumber(value) ? value : null);
const scrollOf = (payload: Record<string, unknown>): ScrollTarget => ({ logicalY: finiteOrNull(payload.scrollLogicalY), top: null });

export class OverlayMirror {
  /** Pages at the publisher's indices; only the active one is kept current. */
  readonly pages: (PageRecord | undefined)[] = [];
  activePage = 0;
  coordinateWidth: number | null = null;
  currentStroke: StrokeRecord | null = null;
  /** Highest sequence applied; 0 lets any message through. */
  lastSequence = 0;
  private strokeIds = new Set<string>();
  private readonly commitBuffers = new Map<string, CommitBuffer>();

  /** `sourceId` is this receiver's own: relay frames are addressed to it. */
  constructor(readonly sourceId: string) {}

  get page(): PageRecord | undefined {
    return this.pages[this.activePage];
  }

  get pendingCommits(): number {
    return this.commitBuffers.size;
  }

  /** A new peer link numbers its messages afresh; its buffers start empty too. */
  resetForNewLink(): void {
    this.lastSequence = 0;
    this.commitBuffers.clear();
  }

  apply(message: unknown, peerLinkConnected = false): MirrorChange {
    if (!isRecord(message) || message.sourceId === this.sourceId) return IGNORED;
    const payload = isRecord(message.payload) ? message.payload : {};
    if (message.sourceId === SITE_RELAY_SOURCE_ID && (peerLinkConnected || payload.receiverId !== this.sourceId)) return IGNORED;
    const sequence = Number(payload.sequence) || 0;
    if (sequence !== 0) {
      if (sequence <= this.lastSequence) return IGNORED;
      this.lastSequence = sequence;
    }
    if (message.type === 'overlay-frame') return this.applyFrame(payload);
    const page = this.page;
    if (!page || payload.pageId !== page.id) return IGNORED;
    switch (message.type) {
      case 'overlay-scroll':
        return { type: 'scrolled', scroll: scrollOf(payload) };
      case 'overlay-live':
        this.currentStroke = applyOverlayLiveDelta(this.currentStroke, payload);
        return { type: 'live', scroll: scrollOf(payload) };
      case 'overlay-erase':
        return this.applyErase(page, payload);
      case 'overlay-commit-chunk':
        return this.applyChunk(page, payload);
      case 'overlay-commit':
        if (!isRecord(payload.stroke)) return IGNORED;
        return this.commit(page, payload.stroke as StrokeRecord, true, scrollOf(payload));
      default:
        return IGNORED;
    }
  }

  private applyErase(page: PageRecord, payload: Record<string, unknown>): MirrorChange {
    const ids = Array.isArray(payload.strokeIds) ? payload.strokeIds.map(String) : [];
    if (!ids.length) return IGNORED;
    page.strokes = applyOverlayErase(page.strokes, ids);
    for (const id of ids) this.strokeIds.delete(id);
    const liveDropped = !!this.currentStroke && ids.includes(this.currentStroke.id);
    if (liveDropped) this.currentStroke = null;
    return { type: 'erased', strokeIds: ids, liveDropped, scroll: scrollOf(payload) };
  }

  private applyChunk(page: PageRecord, payload: Record<string, unknown>): MirrorChange {
    const meta = payload.strokeMeta;
    if (!isRecord(meta) || meta.id === undefined) return IGNORED;
    const key = `${page.id}:${String(meta.id)}`;
    const result = applyOverlayCommitChunk(this.commitBuffers.get(key), payload);
    if (!result.stroke) {
      if (result.buffer) this.commitBuffers.set(key, result.buffer);
      return { type: 'committed', stroke: null, liveDropped: false, scroll: scrollOf(payload) };
    }
    this.commitBuffers.delete(key);
    return this.commit(page, result.stroke, this.currentStroke?.id === result.stroke.id, scrollOf(payload));
  }

  /** Adds a stroke unless one with its id is there; `dropLive` ends the stroke in progress. */
  private commit(page: PageRecord, stroke: StrokeRecord, dropLive: boolean, scroll: ScrollTarget): MirrorChange {
    const known = this.strokeIds.has(stroke.id);
    if (!known) {
      page.strokes.push(stroke);
      this.strokeIds.add(stroke.id);
    }
    const liveDropped = dropLive && this.currentStroke !== null;
    if (liveDropped) this.currentStroke = null;
    return { type: 'committed', stroke: known ? null : stroke, liveDropped, scroll };
  }

  private applyFrame(payload: Record<string, unknown>): MirrorChange {
    if (!isRecord(payload.page)) return IGNORED;
    const index = isNumber(Number(payload.activePage)) ? Math.max(0, Math.floor(Number(payload.activePage))) : 0;
    const held = this.pages[index];
    const incoming = payload.page as PageRecord;
    const page: PageRecord = {
      ...incoming,
      strokes: Array.isArray(incoming.strokes) ? incoming.strokes.filter(isRecord) as StrokeRecord[] : [],
      imports: [],
    };
    this.activePage = index;
    if (isNumber(payload.coordinateWidth) && payload.coordinateWidth !== 0) this.coordinateWidth = payload.coordinateWidth;
    this.pages[index] = page;
    this.strokeIds = new Set(page.strokes.map((stroke) => stroke.id));
    this.commitBuffers.clear();
    this.currentStroke = isRecord(payload.currentStroke) ? (payload.currentStroke as StrokeRecord) : null;
    const layout = !held || held.id !== page.id || held.height !== page.height;
    const logicalY = finiteOrNull(payload.scrollLogicalY);
    return { type: 'frame', layout, scroll: { logicalY, top: logicalY === null ? finiteOrNull(payload.scrollTop) : null } };
  }
}
