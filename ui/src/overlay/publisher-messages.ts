// The publisher's messages, stamped with its source id and a sequence that
// rises by one before every message of any type (every chunk included), so
// a receiver can drop repeats and stale messages that reach it by several
// transports.
import type { StrokeRecord } from '../model/records';
import { buildOverlayCommitChunks } from './commit-chunks';
import { buildOverlayFramePayload, type FrameSource } from './frame';
import type { LiveDelta } from './live-delta';
import type { OverlayMessage, OverlayPayloadType, PayloadFields } from './messages';
import { OVERLAY_CHUNK_SIZE } from './messages';

export class PublisherMessages {
  /** The sequence of the last message made; the first message has 1. */
  private sequence = 0;

  constructor(readonly sourceId: string) {}

  /** Carries no payload, yet takes its number like every other message. */
  claim(): OverlayMessage<'overlay-publisher-claim'> {
    this.sequence += 1;
    return { type: 'overlay-publisher-claim', sourceId: this.sourceId };
  }

  frame(source: FrameSource): OverlayMessage<'overlay-frame'> {
    return this.stamp('overlay-frame', buildOverlayFramePayload(source));
  }

  live(pageId: string, delta: LiveDelta, scrollLogicalY: number): OverlayMessage<'overlay-live'> {
    return this.stamp('overlay-live', { pageId, ...delta, scrollLogicalY });
  }

  commitChunks(pageId: string, stroke: StrokeRecord, scrollLogicalY: number, size = OVERLAY_CHUNK_SIZE): OverlayMessage<'overlay-commit-chunk'>[] {
    return buildOverlayCommitChunks(stroke, size).map((chunk) => this.stamp('overlay-commit-chunk', { pageId, ...chunk, scrollLogicalY }));
  }

  /** Nothing for an empty list: there is nothing to erase. */
  erase(pageId: string, strokeIds: readonly string[], scrollLogicalY: number): OverlayMessage<'overlay-erase'> | null {
    return strokeIds.length ? this.stamp('overlay-erase', { pageId, strokeIds: [...strokeIds], scrollLogicalY }) : null;
  }

  scroll(pageId: string, scrollLogicalY: number): OverlayMessage<'overlay-scroll'> {
    return this.stamp('overlay-scroll', { pageId, scrollLogicalY });
  }

  private stamp<T extends OverlayPayloadType>(type: T, fields: PayloadFields<T>): OverlayMessage<T> {
    this.sequence += 1;
    return { type, sourceId: this.sourceId, payload: { sequence: this.sequence, ...fields } } as unknown as OverlayMessage<T>;
  }
}
