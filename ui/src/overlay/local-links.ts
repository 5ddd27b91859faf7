// The two transports inside one browser: the broadcast channel between pages
// of the same origin and profile, and window messages between a receiver and
// the window that opened it (or that it announced itself to).

export const OVERLAY_CHANNEL_NAME = 'quillex-live-overlay-v1';

export interface LocalMessage {
  message: unknown;
  /** The window that sent it, for window messages. */
  source: Window | null;
  viaWindow: boolean;
}

export class LocalLinks {
  private readonly channel: BroadcastChannel | null;
  /** Receiver windows that announced themselves to this page. */
  readonly windows = new Set<Window>();
  /** Whether a receiver ever spoke on the broadcast channel: until then nothing is posted there. */
  broadcastPeerSeen = false;

  constructor(receive: (local: LocalMessage) => void, private readonly view: Window = window) {
    this.channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(OVERLAY_CHANNEL_NAME) : null;
    this.channel?.addEventListener('message', (event: MessageEvent) => {
      this.broadcastPeerSeen = true;
      receive({ message: event.data, source: null, viaWindow: false });
    });
    view.addEventListener('message', (event: MessageEvent) => {
      // Only this origin's pages speak the overlay's language; anything else is ignored.
      if (event.origin !== view.location.origin || event.data === null || event.data === undefined) return;
      receive({ message: event.data, source: (event.source as Window | null) ?? null, viaWindow: true });
    });
  }

  /** Posts on the broadcast channel, whoever listens (announcements and claims). */
  announce(message: unknown): void {
    try {
      this.channel?.postMessage(message);
    } catch {
      // a message the channel cannot clone is not worth failing the page for
    }
  }

  postToWindow(target: Window, message: unknown): void {
    try {
      target.postMessage(message, this.view.location.origin);
    } catch {
      // the window went away
    }
  }

  /**
   * Posts to the broadcast channel (once a receiver was heard there) and to
   * every registered window still open, skipping `skip`.
   */
  post(message: unknown, skip: Window | null = null): void {
    if (this.broadcastPeerSeen) this.announce(message);
    for (const target of this.openWindows()) if (target !== skip) this.postToWindow(target, message);
  }

  /** The registered windows still open; closed ones are dropped. */
  openWindows(): Window[] {
    for (const target of this.windows) if (target.closed) this.windows.delete(target);
    return [...this.windows];
  }
}
