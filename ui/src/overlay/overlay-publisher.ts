// The board's side of the live overlay: when publishing runs, how it learns
// that an overlay view exists, and what it sends. It follows the board
// model's changes (a committed stroke, an erasure, a page switch) rather
// than being called from every tool. Live ink, commits, erasures and scroll
// travel as small messages; a full frame is sent only when those did not
// carry the change (a shape, the paper, another page, undo, a message the
// peer link could not take) or to a receiver that just arrived.
import type { BoardChange } from '../model/board-change';
import type { BoardModel } from '../model/board-model';
import type { StrokeRecord } from '../model/records';
import { FrameTextWriter } from './frame-text';
import { EMPTY_LIVE_TRACKER, buildOverlayLiveDelta, type LiveTracker } from './live-delta';
import type { LocalLinks, LocalMessage } from './local-links';
import { OVERLAY_FRAME_INTERVAL, type OverlayMessage } from './messages';
import { createOverlaySessionId, getPersistentOverlayChannelId } from './identifiers';
import { PeerLink, hasWebRtc, offerPeerLink } from './peer-link';
import { PublisherMessages } from './publisher-messages';
import type { RelayClient } from './relay-client';
import { isRecord } from '../model/values';
import {
  OVERLAY_HEARTBEAT_INTERVAL_MS, OVERLAY_LINK_FAILED, OVERLAY_NO_RECEIVER, getOverlayRetryDelay,
  shouldDeactivateOverlayPublisher, statusAfterStop, type OverlayStatusKey,
} from './overlay-status';

interface ShownPage {
  id: string;
  strokes: StrokeRecord[];
  shapes: unknown;
  paper: unknown;
  background: unknown;
  height: unknown;
  activePage: number;
}

export const OVERLAY_SESSION_ACTIVE_KEY = 'quillex-live-overlay-session-active-v1';
const RELAY_DELAY_UNLINKED_MS = 180;
const RELAY_RETRY_MS = 220;

export interface PublisherSurroundings {
  model: BoardModel;
  sourceId: string;
  links: LocalLinks;
  relay: RelayClient;
  /** The stroke in progress, if any. */
  liveStroke(): StrokeRecord | null;
  /** The page's width in units, its scroll offset in pixels and the top of what is visible in units. */
  view(): { coordinateWidth: number; scrollTop: number; scrollLogicalY: number };
  setStatus(key: OverlayStatusKey): void;
  showToast(text: string): void;
  localStore: Pick<Storage, 'getItem' | 'setItem'> | null;
  sessionStore: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;
}

export class OverlayPublisher {
  enabled = false;
  generation = 0;
  startedAt = 0;
  lastReceiverSeenAt = 0;
  receiverKnown = false;
  receiverId = '';
  reconnectAttempts = 0;
  channelId = '';
  status: OverlayStatusKey = 'off';
  link: PeerLink | null = null;

  private readonly messages: PublisherMessages;
  private readonly frameText = new FrameTextWriter();
  private tracker: LiveTracker = EMPTY_LIVE_TRACKER;
  private frameTimer = 0;
  private scrollFrame = 0;
  private presenceTimer = 0;
  private presenceBusy = false;
  private signalTimer = 0;
  private relayPending: string | null = null;
  private relayBusy = false;
  private relayTimer = 0;

  constructor(private readonly around: PublisherSurroundings) {
    this.messages = new PublisherMessages(around.sourceId);
  }

  get linked(): boolean {
    return this.link?.open ?? false;
  }

  // ---- starting and stopping ---------------------------------------------------

  /** Starts publishing (or confirms it); true. */
  activate(): boolean {
    const first = !this.enabled;
    this.writeSessionFlag(true);
    if (!this.channelId) this.channelId = getPersistentOverlayChannelId(this.around.localStore);
    this.enabled = true;
    this.setStatus('waiting');
    if (first) {
      this.generation += 1;
      this.startedAt = Date.now();
      this.lastReceiverSeenAt = 0;
      this.receiverKnown = false;
      this.receiverId = '';
      this.reconnectAttempts = 0;
      this.shown = this.snapshot();
      this.around.links.announce(this.messages.claim());
    }
    if (!this.presenceTimer) this.watchPresence(this.generation);
    if (this.hasActiveReceiver()) {
      this.setStatus('connected');
      if (!this.link) this.startPeerLink(this.generation);
      this.broadcastFrame();
    }
    return true;
  }

  deactivate({ quiet = false, reason = '' }: { quiet?: boolean; reason?: string } = {}): void {
    const wasOn = this.enabled || this.sessionFlagSet();
    this.generation += 1;
    this.enabled = false;
    this.startedAt = 0;
    this.lastReceiverSeenAt = 0;
    this.receiverKnown = false;
    this.reconnectAttempts = 0;
    for (const timer of [this.frameTimer, this.relayTimer, this.signalTimer, this.presenceTimer]) clearTimeout(timer);
    cancelAnimationFrame(this.scrollFrame);
    this.frameTimer = this.relayTimer = this.signalTimer = this.presenceTimer = this.scrollFrame = 0;
    this.relayPending = null;
    this.relayBusy = false;
    this.around.links.windows.clear();
    this.tracker = EMPTY_LIVE_TRACKER;
    this.shown = null;
    this.closeLink();
    this.writeSessionFlag(false);
    this.setStatus(statusAfterStop(reason, quiet));
    if (wasOn && !quiet && reason) this.around.showToast(reason);
  }

  sessionFlagSet(): boolean {
    try {
      return this.around.sessionStore?.getItem(OVERLAY_SESSION_ACTIVE_KEY) === '1';
    } catch {
      return false;
    }
  }

  private writeSessionFlag(on: boolean): void {
    try {
      if (on) this.around.sessionStore?.setItem(OVERLAY_SESSION_ACTIVE_KEY, '1');
      else this.around.sessionStore?.removeItem(OVERLAY_SESSION_ACTIVE_KEY);
    } catch {
      // the flag only helps a reload; without storage publishing simply does not resume
    }
  }

  private setStatus(key: OverlayStatusKey): void {
    this.status = key;
    this.around.setStatus(key);
  }

  // ---- receivers ----------------------------------------------------------------

  hasActiveReceiver(): boolean {
    return this.around.links.openWindows().length > 0 || this.receiverKnown;
  }

  markReceiverSeen(id: string): void {
    const wasKnown = this.receiverKnown;
    const changed = id !== '' && id !== this.receiverId;
    if (changed) this.receiverId = id;
    this.receiverKnown = true;
    this.lastReceiverSeenAt = Date.now();
    if (!this.enabled) return;
    this.setStatus('connected');
    if (!this.link) this.startPeerLink(this.generation);
    if (!wasKnown || changed) this.broadcastFrame();
  }

  /** Messages of the local transports: claims of other tabs, receivers announcing themselves. */
  receiveLocal({ message, source, viaWindow }: LocalMessage): void {
    if (!isRecord(message) || message.sourceId === this.around.sourceId) return;
    if (message.type === 'overlay-publisher-claim') {
      if (this.enabled) this.deactivate({ quiet: true });
      return;
    }
    if (message.type !== 'overlay-ready') return;
    const id = typeof message.sourceId === 'string' ? message.sourceId : '';
    if (viaWindow) {
      if (!source) return;
      this.around.links.windows.add(source);
      this.markReceiverSeen(id);
      this.broadcastFrame(source);
      return;
    }
    this.activate();
    this.markReceiverSeen(id);
  }

  private watchPresence(generation: number): void {
    const round = async () => {
      this.presenceTimer = 0;
      if (!this.enabled || generation !== this.generation) return;
      const now = Date.now();
      if (shouldDeactivateOverlayPublisher({ now, startedAt: this.startedAt, lastReceiverSeenAt: this.lastReceiverSeenAt })) {
        this.deactivate({ reason: OVERLAY_NO_RECEIVER });
        return;
      }
      if (!this.presenceBusy && this.channelId) {
        this.presenceBusy = true;
        try {
          const presence = await this.around.relay.readPresence(this.channelId);
          if (generation !== this.generation) return;
          if (presence?.active) this.markReceiverSeen(presence.receiverId);
          else if (presence && this.receiverKnown && !this.around.links.openWindows().length) {
            this.deactivate({ reason: OVERLAY_NO_RECEIVER });
            return;
          }
        } catch {
          // the relay is unreachable: the time rules above end publishing if it stays so
        } finally {
          this.presenceBusy = false;
        }
      }
      if (this.enabled && generation === this.generation) this.presenceTimer = window.setTimeout(() => void round(), OVERLAY_HEARTBEAT_INTERVAL_MS);
    };
    this.presenceTimer = window.setTimeout(() => void round(), 0);
  }

  // ---- what is sent -------------------------------------------------------------

  private canSend(): boolean {
    return this.enabled && this.hasActiveReceiver();
  }

  /** Sends a message on every transport; answers whether the peer link took it. */
  private send(message: OverlayMessage, force: boolean): boolean {
    this.around.links.post(message);
    return this.link?.send(message, force) ?? false;
  }

  private frameMessage(): OverlayMessage<'overlay-frame'> {
    const { model } = this.around;
    return this.messages.frame({
      receiverId: this.receiverId,
      activePage: model.state.activePage,
      page: model.page,
      currentStroke: this.around.liveStroke(),
      ...this.around.view(),
    });
  }

  /** A full frame now: to `target` first (a window that just announced itself), then everywhere. */
  broadcastFrame(target: Window | null = null): void {
    if (!this.enabled || (!target && !this.hasActiveReceiver())) return;
    if (!target) {
      clearTimeout(this.frameTimer);
      this.frameTimer = 0;
    }
    const message = this.frameMessage();
    if (target && !target.closed) this.around.links.postToWindow(target, message);
    this.around.links.post(message, target);
    // The page's text is written once, for the link and for the relay.
    const payloadText = this.frameText.payloadText(message);
    const linked = this.link?.send(this.frameText.text(message, payloadText)) ?? false;
    // The relay carries frames to a receiver the peer link does not reach.
    if (!linked && this.channelId && this.receiverKnown) this.scheduleRelayPublish(payloadText);
  }

  scheduleFrame(delay = OVERLAY_FRAME_INTERVAL): void {
    if (!this.canSend() || this.frameTimer) return;
    this.frameTimer = window.setTimeout(() => {
      this.frameTimer = 0;
      this.broadcastFrame();
    }, Math.max(0, delay));
  }

  /** After the stroke in progress was drawn: its new samples. */
  liveStrokeDrawn(): void {
    if (!this.canSend()) return;
    const stroke = this.around.liveStroke();
    if (!stroke && !this.tracker.id) return;
    const { payload, tracker } = buildOverlayLiveDelta(stroke, this.tracker);
    this.tracker = tracker;
    const message = this.messages.live(this.around.model.page.id, payload, this.around.view().scrollLogicalY);
    if (this.send(message, false)) return;
    // A link that is open but still busy (a large frame going out) missed
    // these samples: the next live message carries the whole stroke again,
    // which every receiver takes as a replacement. Only a receiver without a
    // link needs a frame.
    if (this.linked) this.tracker = EMPTY_LIVE_TRACKER;
    else this.scheduleFrame();
  }

  private commit(stroke: StrokeRecord): void {
    this.tracker = EMPTY_LIVE_TRACKER;
    const chunks = this.messages.commitChunks(this.around.model.page.id, stroke, this.around.view().scrollLogicalY);
    let taken = true;
    for (const chunk of chunks) taken = this.send(chunk, true) && taken;
    if (!taken) this.scheduleFrame();
  }

  private erase(ids: string[]): void {
    const message = this.messages.erase(this.around.model.page.id, ids, this.around.view().scrollLogicalY);
    if (message && !this.send(message, true)) this.scheduleFrame();
  }

  /** After the board scrolled: the new position, once per animation frame. */
  scrolled(): void {
    if (!this.canSend() || this.scrollFrame) return;
    this.scrollFrame = requestAnimationFrame(() => {
      this.scrollFrame = 0;
      if (!this.canSend()) return;
      if (!this.send(this.messages.scroll(this.around.model.page.id, this.around.view().scrollLogicalY), true)) this.scheduleFrame(120);
    });
  }

  /** Follows the board model: what changed decides what is sent. */
  follow(change: BoardChange): void {
    // The page is remembered only while publishing: a board that does not
    // publish pays nothing per change (an eraser sweep changes it on every move).
    const shown = this.shown;
    this.shown = this.enabled ? this.snapshot() : null;
    if (change.type === 'replaced') {
      this.tracker = EMPTY_LIVE_TRACKER;
      if (!this.canSend()) return;
      // Undo and redo on the same page mostly take strokes off or put them back:
      // sent as erasures and commits, the receiver keeps its page.
      if ((change.cause === 'undo' || change.cause === 'redo') && shown && this.shown && this.sendStrokeDifference(shown, this.shown)) return;
      // Another board opened: publishing goes on with it (activation sends its frame).
      if (change.cause === 'open' || change.cause === 'new') this.activate();
      else this.broadcastFrame();
      return;
    }
    if (!this.canSend()) return;
    if (change.boardFields.has('activePage') || change.page.id !== this.around.model.page.id) {
      this.broadcastFrame();
      return;
    }
    if (change.removed.length) this.erase(change.removed.map((stroke) => stroke.id));
    for (const stroke of change.added) this.commit(stroke);
    const looks = ['paper', 'background', 'height', 'shapes'].some((field) => change.pageFields.has(field as never));
    if (looks || change.boardFields.has('coordinateWidth')) {
      if (change.final) this.broadcastFrame();
      else this.scheduleFrame();
    }
  }

  /** What the receiver was last told about the active page, to compare after undo or redo. */
  private shown: ShownPage | null = null;

  private snapshot(): ShownPage {
    const page = this.around.model.page;
    return {
      id: page.id, strokes: [...page.strokes], shapes: page.shapes, paper: page.paper, background: page.background,
      height: page.height, activePage: this.around.model.state.activePage,
    };
  }

  /**
   * Sends the step from `before` to `after` as erasures and commits when only
   * strokes differ and the strokes put back lie at the end of the page (so
   * appending them keeps the order); false when it needs a frame.
   */
  private sendStrokeDifference(before: ShownPage, after: ShownPage): boolean {
    const same = (['id', 'shapes', 'paper', 'background', 'height', 'activePage'] as const).every((key) => before[key] === after[key]);
    if (!same) return false;
    const beforeIds = new Set(before.strokes.map((stroke) => stroke.id));
    const afterIds = new Set(after.strokes.map((stroke) => stroke.id));
    const removed = before.strokes.filter((stroke) => !afterIds.has(stroke.id)).map((stroke) => stroke.id);
    const firstAdded = after.strokes.findIndex((stroke) => !beforeIds.has(stroke.id));
    const added = firstAdded < 0 ? [] : after.strokes.slice(firstAdded);
    if (added.some((stroke) => beforeIds.has(stroke.id))) return false;
    if (removed.length) this.erase(removed);
    for (const stroke of added) this.commit(stroke);
    return true;
  }

  // ---- the relay ------------------------------------------------------------------

  private scheduleRelayPublish(payloadText: string, delay = RELAY_DELAY_UNLINKED_MS): void {
    if (!this.enabled || !this.receiverKnown) return;
    this.relayPending = payloadText;
    if (this.relayTimer || this.relayBusy) return;
    this.relayTimer = window.setTimeout(() => void this.flushRelayPublish(), delay);
  }

  private async flushRelayPublish(): Promise<void> {
    this.relayTimer = 0;
    if (!this.enabled || !this.receiverKnown || !this.channelId || this.relayBusy || this.relayPending === null) return;
    const payload = this.relayPending;
    this.relayPending = null;
    this.relayBusy = true;
    const generation = this.generation;
    let status = 0;
    try {
      status = await this.around.relay.postFrameText(this.channelId, payload);
    } catch {
      status = 0;
    }
    if (generation !== this.generation) return;
    this.relayBusy = false;
    // A refusal (a page larger than the relay takes) would be refused again:
    // only a failed connection or a server error is worth another attempt.
    const retry = status === 0 || status >= 500;
    if (status === 413) console.warn('The overlay relay refused a frame as too large; the peer link still carries the page');
    if (retry && this.relayPending === null) this.relayPending = payload;
    if (this.relayPending !== null && !this.relayTimer) this.relayTimer = window.setTimeout(() => void this.flushRelayPublish(), RELAY_RETRY_MS);
  }

  // ---- the peer link ----------------------------------------------------------------

  private closeLink(): void {
    clearTimeout(this.signalTimer);
    this.signalTimer = 0;
    const link = this.link;
    this.link = null;
    link?.close();
  }

  private startPeerLink(generation: number): void {
    if (!this.enabled || generation !== this.generation || !this.hasActiveReceiver() || !this.channelId || !hasWebRtc()) return;
    this.closeLink();
    const sessionId = createOverlaySessionId();
    const current = () => this.link === link && generation === this.generation && this.enabled;
    const failed = () => {
      if (!current()) return;
      this.closeLink();
      // The relay takes over at once while the link is down.
      this.broadcastFrame();
      this.scheduleRetry(generation);
    };
    const link: PeerLink = new PeerLink({
      open: () => {
        if (!current()) return;
        this.reconnectAttempts = 0;
        this.broadcastFrame();
      },
      closed: failed,
      message: () => {},
    });
    this.link = link;
    offerPeerLink(link, this.around.relay, this.channelId, sessionId, current).then(
      (outcome) => {
        if (outcome === 'unanswered') failed();
      },
      failed,
    );
  }

  private scheduleRetry(generation: number): void {
    if (!this.enabled || generation !== this.generation || !this.hasActiveReceiver()) return;
    const delay = getOverlayRetryDelay(this.reconnectAttempts);
    if (delay === null) {
      this.deactivate({ reason: OVERLAY_LINK_FAILED });
      return;
    }
    this.reconnectAttempts += 1;
    clearTimeout(this.signalTimer);
    this.signalTimer = window.setTimeout(() => this.startPeerLink(generation), delay);
  }
}
