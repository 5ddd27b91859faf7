// The overlay view's side: it announces itself, sends a heartbeat to the
// relay every 5 s, takes the publisher's offers of a peer link, and polls the
// relay for full frames while no link is open. Every message, whatever its
// transport, goes through one mirror of the publisher's page; the view
// redraws what the mirror says changed.
import type { LocalLinks } from './local-links';
import { SITE_RELAY_SOURCE_ID } from './messages';
import { OverlayMirror, type MirrorChange } from './overlay-mirror';
import { OVERLAY_HEARTBEAT_INTERVAL_MS } from './overlay-status';
import { PeerLink, SIGNAL_POLL_MS, answerPeerLink, hasWebRtc } from './peer-link';
import type { RelayClient } from './relay-client';

const RELAY_POLL_LINKED_MS = 1000;

export interface ReceiverSurroundings {
  sourceId: string;
  channelId: string;
  relay: RelayClient;
  links: LocalLinks;
  /** Shows what a message changed. */
  show(change: MirrorChange, mirror: OverlayMirror): void;
}

const sleep = (ms: number) => new Promise<void>((done) => setTimeout(done, ms));

export class OverlayReceiver {
  readonly mirror: OverlayMirror;
  link: PeerLink | null = null;
  remoteSessionId = '';
  relayRevision = 0;
  private running = false;

  constructor(private readonly around: ReceiverSurroundings) {
    this.mirror = new OverlayMirror(around.sourceId);
  }

  get linked(): boolean {
    return this.link?.open ?? false;
  }

  receive(message: unknown): void {
    const change = this.mirror.apply(message, this.linked);
    if (change.type !== 'ignored') this.around.show(change, this.mirror);
  }

  /** Announces the view and starts its loops; `opener` is the window that opened it, if any. */
  start(opener: Window | null): void {
    const ready = { type: 'overlay-ready', sourceId: this.around.sourceId };
    this.around.links.announce(ready);
    if (opener) this.around.links.postToWindow(opener, ready);
    if (!this.around.channelId || this.running) return;
    this.running = true;
    addEventListener('pagehide', () => this.stop());
    void this.heartbeat();
    void this.pollFrames();
    if (hasWebRtc()) void this.pollOffers();
  }

  stop(): void {
    this.running = false;
    this.link?.close();
    this.link = null;
  }

  private async heartbeat(): Promise<void> {
    while (this.running) {
      await this.around.relay.postPresence(this.around.channelId, this.around.sourceId).catch(() => undefined);
      await sleep(OVERLAY_HEARTBEAT_INTERVAL_MS);
    }
  }

  private async pollFrames(): Promise<void> {
    while (this.running) {
      if (!this.linked) {
        const frame = await this.around.relay.readFrame(this.around.channelId, this.relayRevision).catch(() => null);
        const payload = frame?.payload as { page?: unknown } | undefined;
        if (frame && payload?.page) {
          if (frame.revision) this.relayRevision = frame.revision;
          this.receive({ type: 'overlay-frame', sourceId: SITE_RELAY_SOURCE_ID, payload });
        }
      }
      await sleep(this.linked ? RELAY_POLL_LINKED_MS : SIGNAL_POLL_MS);
    }
  }

  private async pollOffers(): Promise<void> {
    while (this.running) {
      const offer = await this.around.relay.readSignal(this.around.channelId, 'offer').catch(() => null);
      if (offer && offer.sessionId !== this.remoteSessionId) await this.accept(offer.sessionId, offer.description).catch(() => undefined);
      await sleep(SIGNAL_POLL_MS);
    }
  }

  private async accept(sessionId: string, description: Parameters<typeof answerPeerLink>[4]): Promise<void> {
    this.link?.close();
    this.remoteSessionId = sessionId;
    this.mirror.resetForNewLink();
    const link: PeerLink = new PeerLink({
      open: () => {},
      closed: () => {
        if (this.link !== link) return;
        this.link = null;
        // The same offer may be taken again.
        this.remoteSessionId = '';
      },
      message: (value) => this.receive(value),
    });
    this.link = link;
    await answerPeerLink(link, this.around.relay, this.around.channelId, sessionId, description, () => this.link === link);
  }
}
