// The peer link: one ordered WebRTC data channel between the board and the
// overlay view, negotiated through the relay without any ICE server (on one
// machine the host candidates connect). Messages travel as JSON text; one
// larger than Chromium's single-message limit (a frame of a full page) is
// split into parts the other side puts back together.
import { MessageAssembler } from './message-assembler';
import { MessageSplitter } from './message-parts';
import type { RelayClient, SessionDescriptionInit } from './relay-client';

export const OVERLAY_DATA_CHANNEL_LABEL = 'quillex-overlay';
/** Above this many bytes waiting in the channel, messages that are not forced are not sent. */
export const DATA_CHANNEL_HIGH_WATER = 512_000;
// Chromium closes a data channel whose own buffer overflows (16 MiB), and a
// frame of a full page is tens of megabytes: parts wait in our queue and go
// into the channel only while it holds less than this.
const CHANNEL_FILL_LIMIT = 1024 * 1024;
export const ICE_GATHERING_WAIT_MS = 2600;
export const SIGNAL_POLL_MS = 750;
export const ANSWER_WAIT_MS = 10_000;
export const SIGNALING_FAILED = 'Overlay signaling failed';

export const hasWebRtc = (): boolean => typeof RTCPeerConnection === 'function';

export interface LinkHandlers {
  open(): void;
  /** The channel or the connection closed or failed. */
  closed(): void;
  message(value: unknown): void;
}

const sleep = (ms: number) => new Promise<void>((done) => setTimeout(done, ms));

/** One peer connection and its data channel. */
export class PeerLink {
  readonly connection = new RTCPeerConnection({ iceServers: [] });
  channel: RTCDataChannel | null = null;
  private ended = false;
  /** Parts waiting for room in the channel, in order; later messages queue behind them. */
  private readonly queue: string[] = [];
  private queuedBytes = 0;
  private readonly splitter = new MessageSplitter();
  private readonly assembler = new MessageAssembler();

  constructor(private readonly handlers: LinkHandlers) {
    this.connection.addEventListener('connectionstatechange', () => {
      const state = this.connection.connectionState;
      if (state === 'failed' || state === 'closed' || state === 'disconnected') this.end();
    });
  }

  get open(): boolean {
    return this.channel?.readyState === 'open';
  }

  get closed(): boolean {
    return this.ended;
  }

  /** The publisher's side: its own ordered channel. */
  createChannel(): void {
    this.attach(this.connection.createDataChannel(OVERLAY_DATA_CHANNEL_LABEL, { ordered: true }));
  }

  /** The receiver's side: the channel the publisher opens. */
  acceptChannel(): void {
    this.connection.addEventListener('datachannel', (event) => this.attach(event.channel));
  }

  private attach(channel: RTCDataChannel): void {
    this.channel = channel;
    channel.binaryType = 'arraybuffer';
    channel.bufferedAmountLowThreshold = CHANNEL_FILL_LIMIT / 4;
    channel.addEventListener('bufferedamountlow', () => this.pump());
    channel.addEventListener('open', () => this.handlers.open());
    channel.addEventListener('close', () => this.end());
    channel.addEventListener('error', () => this.end());
    channel.addEventListener('message', (event: MessageEvent) => {
      const text = typeof event.data === 'string' ? event.data : new TextDecoder().decode(event.data as ArrayBuffer);
      const value = this.assembler.receive(text);
      if (value !== undefined) this.handlers.message(value);
    });
  }

  /**
   * Sends a message (or its text) as JSON; false when the channel is not
   * open, when it holds more than the high-water mark and `force` is not set,
   * or when sending throws.
   */
  send(message: unknown, force = false): boolean {
    const channel = this.channel;
    if (!channel || channel.readyState !== 'open') return false;
    if (!force && this.backlog > DATA_CHANNEL_HIGH_WATER) return false;
    try {
      for (const part of this.splitter.split(typeof message === 'string' ? message : JSON.stringify(message))) {
        this.queue.push(part);
        this.queuedBytes += part.length;
      }
      this.pump();
      return true;
    } catch {
      return false;
    }
  }

  /** Bytes waiting to go: in the channel and in the queue. */
  get backlog(): number {
    return (this.channel?.bufferedAmount ?? 0) + this.queuedBytes;
  }

  private pump(): void {
    const channel = this.channel;
    if (!channel || channel.readyState !== 'open') return;
    try {
      while (this.queue.length && channel.bufferedAmount < CHANNEL_FILL_LIMIT) {
        const part = this.queue.shift()!;
        this.queuedBytes -= part.length;
        channel.send(part);
      }
    } catch {
      this.end();
    }
  }

  close(): void {
    this.ended = true;
    this.queue.length = 0;
    this.queuedBytes = 0;
    try {
      this.channel?.close();
    } catch {
      // already closed
    }
    try {
      this.connection.close();
    } catch {
      // already closed
    }
  }

  private end(): void {
    if (this.ended) return;
    this.close();
    this.handlers.closed();
  }

  /** Waits until candidate gathering is complete, at most `waitMs`. */
  async gathered(waitMs = ICE_GATHERING_WAIT_MS): Promise<void> {
    if (this.connection.iceGatheringState === 'complete') return;
    await new Promise<void>((done) => {
      const timer = setTimeout(finish, waitMs);
      const watch = () => {
        if (this.connection.iceGatheringState === 'complete') finish();
      };
      function finish(): void {
        clearTimeout(timer);
        done();
      }
      this.connection.addEventListener('icegatheringstatechange', watch);
    });
  }

  localDescription(): SessionDescriptionInit {
    const description = this.connection.localDescription;
    if (!description) throw new Error(SIGNALING_FAILED);
    return { type: description.type, sdp: description.sdp };
  }
}

/**
 * The publisher's negotiation: offer, then poll for the answer of this
 * session. Answers "linked" once the answer is set, "stale" when `current`
 * turned false meanwhile, and "unanswered" after `ANSWER_WAIT_MS`; fails on
 * a signalling error.
 */
export async function offerPeerLink(
  link: PeerLink,
  relay: RelayClient,
  channelId: string,
  sessionId: string,
  current: () => boolean,
): Promise<'linked' | 'stale' | 'unanswered'> {
  link.createChannel();
  await link.connection.setLocalDescription(await link.connection.createOffer());
  await link.gathered();
  if (!current()) return 'stale';
  if (!(await relay.postSignal(channelId, 'offer', sessionId, link.localDescription()))) throw new Error(SIGNALING_FAILED);
  const posted = Date.now();
  for (;;) {
    await sleep(SIGNAL_POLL_MS);
    if (!current() || link.connection.remoteDescription) return 'stale';
    if (Date.now() - posted > ANSWER_WAIT_MS) return 'unanswered';
    const answer = await relay.readSignal(channelId, 'answer').catch(() => null);
    if (answer && answer.sessionId === sessionId && current()) {
      await link.connection.setRemoteDescription(answer.description as RTCSessionDescriptionInit);
      return 'linked';
    }
  }
}

/** The receiver's side of one offer: answer it through the relay. */
export async function answerPeerLink(
  link: PeerLink,
  relay: RelayClient,
  channelId: string,
  sessionId: string,
  offer: SessionDescriptionInit,
  current: () => boolean,
): Promise<void> {
  link.acceptChannel();
  await link.connection.setRemoteDescription(offer as RTCSessionDescriptionInit);
  await link.connection.setLocalDescription(await link.connection.createAnswer());
  await link.gathered();
  if (current()) await relay.postSignal(channelId, 'answer', sessionId, link.localDescription());
}
