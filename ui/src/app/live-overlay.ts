// Wires the live overlay into the board: the board publishes (the
// publisher follows the model's changes), or the page is an overlay view
// (mode=overlay) that mirrors a publisher's page into its own model. The
// relay is the desktop host's loopback server inside the host and the page's
// own origin on the web.
import type { BoardChange } from '../model/board-change';
import type { BoardModel } from '../model/board-model';
import { createBlankPage, createBlankState, type BoardState, type StrokeRecord } from '../model/records';
import { hostOverlayServerOrigin } from '../host/overlay-server';
import { ASSET_HOST_NAME } from '../host/updates';
import { LocalLinks } from '../overlay/local-links';
import { OverlayPublisher } from '../overlay/overlay-publisher';
import { OverlayReceiver } from '../overlay/overlay-receiver';
import type { MirrorChange, OverlayMirror } from '../overlay/overlay-mirror';
import { RelayClient } from '../overlay/relay-client';
import { buildOverlayUrl, isOverlayHintSnoozed, persistOverlayHintChoice } from '../overlay/overlay-link';
import { isOverlayChannelId } from '../overlay/identifiers';
import {
  OVERLAY_STATUS_TEXTS, OVERLAY_STOPPED_BY_USER, isOverlayButtonActive, overlayButtonLabels, type OverlayStatusKey,
} from '../overlay/overlay-status';
import { OverlayControls } from '../shell/overlay-controls';

/** What the overlay needs of the board around it. */
export interface OverlayBoard {
  model: BoardModel;
  overlayMode: boolean;
  liveStroke(): StrokeRecord | null;
  showLiveStroke(stroke: StrokeRecord | null): void;
  view(): { coordinateWidth: number; scrollTop: number; scrollLogicalY: number };
  /** Scrolls the view so that page unit `y` is at its top. */
  scrollToLogicalY(y: number): void;
  scrollToPixels(top: number): void;
  showToast(text: string): void;
}

function storage(kind: 'localStorage' | 'sessionStorage'): Storage | null {
  try {
    return globalThis[kind] ?? null;
  } catch {
    return null;
  }
}

const newSourceId = (): string =>
  typeof crypto?.randomUUID === 'function' ? crypto.randomUUID() : `${Date.now()}-${Math.random().toString(36).slice(2)}`;

export class LiveOverlay {
  readonly sourceId = newSourceId();
  readonly channelId: string;
  readonly links: LocalLinks;
  readonly relay: RelayClient;
  readonly publisher: OverlayPublisher | null = null;
  readonly receiver: OverlayReceiver | null = null;
  readonly controls = new OverlayControls(OVERLAY_STATUS_TEXTS, (key) => ({ ...overlayButtonLabels(key), active: isOverlayButtonActive(key) }));
  /** The relay's origin: the host's loopback server, or empty for the page's own origin. */
  private relayOrigin = '';
  private readonly relayReady: Promise<void>;

  constructor(private readonly board: OverlayBoard, query: URLSearchParams) {
    const channel = (query.get('channel') ?? '').trim();
    this.channelId = isOverlayChannelId(channel) ? channel.toLowerCase() : '';
    this.relay = new RelayClient(() => this.relayOrigin);
    this.relayReady = hostOverlayServerOrigin().then((origin) => {
      this.relayOrigin = origin;
    });
    this.links = new LocalLinks((local) => {
      if (this.receiver) this.receiver.receive(local.message);
      else this.publisher?.receiveLocal(local);
    });
    if (board.overlayMode) {
      this.receiver = new OverlayReceiver({
        sourceId: this.sourceId,
        channelId: this.channelId,
        relay: this.relay,
        links: this.links,
        show: (change, mirror) => this.show(change, mirror),
      });
    } else {
      this.publisher = new OverlayPublisher({
        model: board.model,
        sourceId: this.sourceId,
        links: this.links,
        relay: this.relay,
        liveStroke: () => board.liveStroke(),
        view: () => board.view(),
        setStatus: (key) => this.controls.setStatus(key),
        showToast: (text) => board.showToast(text),
        localStore: storage('localStorage'),
        sessionStore: storage('sessionStorage'),
      });
      if (this.channelId) this.publisher.channelId = this.channelId;
    }
  }

  /** Binds the controls and the page's own events; the view starts once its page is set up. */
  start(): void {
    if (this.receiver) {
      const root = document.documentElement;
      root.classList.add('overlay-mode');
      document.body.classList.add('overlay-mode');
      document.getElementById('appShell')?.classList.add('overlay-mode', 'immersive-mode');
      for (const dialog of Array.from(document.querySelectorAll('dialog'))) if (dialog.open) dialog.close();
      void this.relayReady.then(() => this.receiver!.start((window.opener as Window | null) ?? null));
      return;
    }
    const publisher = this.publisher!;
    this.controls.setStatus('off');
    this.controls.bind({
      publishing: () => publisher.enabled,
      stop: () => publisher.deactivate({ reason: OVERLAY_STOPPED_BY_USER }),
      overlayUrl: () => this.getOverlayUrl(),
      hintSnoozed: () => isOverlayHintSnoozed(storage('localStorage')),
      persistHintChoice: (snooze) => persistOverlayHintChoice(storage('localStorage'), snooze),
      showToast: (text) => this.board.showToast(text),
    });
    addEventListener('focus', () => {
      if (publisher.enabled || publisher.sessionFlagSet()) publisher.activate();
    });
    addEventListener('pagehide', () => publisher.deactivate({ quiet: true }));
  }

  /** The stored board is loaded: a tab that was publishing (and not closed cleanly) goes on. */
  boardLoaded(): void {
    if (this.publisher?.sessionFlagSet()) void this.relayReady.then(() => this.publisher!.activate());
  }

  /** Starts publishing and answers the link OBS opens. */
  async getOverlayUrl(): Promise<string> {
    await this.relayReady;
    const publisher = this.publisher!;
    publisher.activate();
    const publicOrigin = this.relayOrigin || location.origin;
    return buildOverlayUrl(location.href, publisher.channelId, ASSET_HOST_NAME, publicOrigin);
  }

  follow(change: BoardChange): void {
    this.publisher?.follow(change);
  }

  liveStrokeDrawn(): void {
    this.publisher?.liveStrokeDrawn();
  }

  scrolled(): void {
    this.publisher?.scrolled();
  }

  get status(): OverlayStatusKey {
    return this.publisher?.status ?? 'off';
  }

  /** The overlay view: what a message changed, shown through the board model like any other change. */
  private show(change: MirrorChange, mirror: OverlayMirror): void {
    const { model } = this.board;
    switch (change.type) {
      case 'frame': {
        const board: BoardState = createBlankState();
        board.pages = mirror.pages.map((page) => (page ? { ...page, strokes: [...page.strokes], imports: [] } : createBlankPage()));
        if (!board.pages.length) board.pages = [createBlankPage()];
        board.activePage = mirror.activePage;
        if (mirror.coordinateWidth) board.coordinateWidth = mirror.coordinateWidth;
        model.replace(board, 'load');
        this.board.showLiveStroke(mirror.currentStroke);
        break;
      }
      case 'committed':
        // The mirror answers a stroke only the first time it arrives, whatever transport brought it.
        if (change.stroke) {
          const stroke = change.stroke;
          model.edit((edit) => edit.addStrokes([stroke]), { undoable: false });
        }
        if (change.liveDropped) this.board.showLiveStroke(null);
        break;
      case 'erased': {
        const ids = new Set(change.strokeIds);
        const gone = model.page.strokes.filter((stroke) => ids.has(stroke.id));
        if (gone.length) model.edit((edit) => edit.removeStrokes(gone), { undoable: false });
        if (change.liveDropped) this.board.showLiveStroke(null);
        break;
      }
      case 'live':
        this.board.showLiveStroke(mirror.currentStroke);
        break;
      default:
        break;
    }
    if (change.type === 'ignored') return;
    const { logicalY, top } = change.scroll;
    if (logicalY !== null) this.board.scrollToLogicalY(logicalY);
    else if (top !== null) this.board.scrollToPixels(top);
  }
}
