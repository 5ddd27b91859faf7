// The messages a board (the publisher) and an overlay view (the receiver)
// exchange. Every transport carries the same object; as text it is its JSON
// form, so these shapes are what any peer of any version relies on.
import type { PageRecord, StrokeRecord, StrokeSample } from '../model/records';

/** Local storage: the channel id, so the overlay link stays the same across restarts. */
export const OVERLAY_CHANNEL_KEY = 'quillex-live-overlay-channel-v1';
/** Local storage: time in ms until which the overlay dialog is skipped. */
export const OVERLAY_HINT_SNOOZE_KEY = 'quillex-overlay-hint-snooze-until';
/** How long "一周内不出现该提示" keeps the dialog away. */
export const OVERLAY_HINT_SNOOZE_MINUTES = 10_080;
/** Default delay of a scheduled frame, in ms. */
export const OVERLAY_FRAME_INTERVAL = 220;
/** Samples per commit chunk, and the least a caller may ask for. */
export const OVERLAY_CHUNK_SIZE = 160;
export const OVERLAY_MIN_CHUNK_SIZE = 32;
/** The `sourceId` a receiver gives a frame it fetched from the relay. */
export const SITE_RELAY_SOURCE_ID = 'site-relay';

export const CHANNEL_ID_FAILURE = '直播叠加频道生成失败';
export const SESSION_ID_FAILURE = '直播叠加会话生成失败';

/** All fields of a stroke except its samples. */
export type StrokeMeta = Omit<StrokeRecord, 'points'> & { [field: string]: unknown };

interface Sequenced {
  /** The publisher's message counter; the first message of a page load has 1. */
  sequence: number;
}

export interface FramePayload extends Sequenced {
  /** The source id of the receiver last heard of, "" if none. */
  receiverId: string;
  activePage: number;
  coordinateWidth: number;
  /** The active page with `imports` emptied. */
  page: PageRecord;
  currentStroke: StrokeRecord | null;
  /** Screen pixels; read only where `scrollLogicalY` is missing. */
  scrollTop: number;
  /** Top of the publisher's visible rectangle in page units. */
  scrollLogicalY: number;
}

export type LivePayload = Sequenced & { pageId: string; scrollLogicalY: number } & (
    | { currentStroke: null }
    | { strokeMeta: StrokeMeta; points: StrokeSample[]; replace: boolean }
  );

export interface CommitChunkPayload extends Sequenced {
  pageId: string;
  strokeMeta: StrokeMeta;
  points: StrokeSample[];
  /** Index of the chunk's first sample in the whole stroke. */
  offset: number;
  totalPoints: number;
  /** This chunk ends the stroke. */
  final: boolean;
  scrollLogicalY: number;
}

export interface ErasePayload extends Sequenced {
  pageId: string;
  strokeIds: string[];
  scrollLogicalY: number;
}

export interface ScrollPayload extends Sequenced {
  pageId: string;
  scrollLogicalY: number;
}

/** Receivers accept it; this publisher sends commit chunks instead. */
export interface CommitPayload extends Sequenced {
  pageId: string;
  stroke: StrokeRecord;
  scrollLogicalY: number;
}

interface PayloadOf {
  'overlay-frame': FramePayload;
  'overlay-live': LivePayload;
  'overlay-commit-chunk': CommitChunkPayload;
  'overlay-erase': ErasePayload;
  'overlay-scroll': ScrollPayload;
  'overlay-commit': CommitPayload;
}

export type OverlayPayloadType = keyof PayloadOf;
/** Messages without a payload: a receiver announcing itself, a publisher taking over. */
export type OverlaySignalType = 'overlay-ready' | 'overlay-publisher-claim';
export type OverlayMessageType = OverlayPayloadType | OverlaySignalType;

export type OverlayMessage<T extends OverlayMessageType = OverlayMessageType> = T extends OverlayPayloadType
  ? { type: T; sourceId: string; payload: PayloadOf[T] }
  : { type: T; sourceId: string };

/** A payload's fields as its builder makes them; the sender adds `sequence`. */
export type PayloadFields<T extends OverlayPayloadType> = T extends 'overlay-live'
  ? LiveFields
  : Omit<PayloadOf[T], 'sequence'>;
type LiveFields = LivePayload extends infer P ? (P extends Sequenced ? Omit<P, 'sequence'> : never) : never;
