// The live overlay's controls: the rail button "直播叠加", its dialog with the
// link for OBS, and the status pill over the board. They show one status
// key and forward the user's presses; publishing itself lives elsewhere.

export type OverlayStatusView = 'off' | 'waiting' | 'connected' | 'disconnected' | 'error';

export interface OverlayControlActions {
  /** Whether the board publishes now (the button then stops it). */
  publishing(): boolean;
  stop(): void;
  /** Starts publishing and answers the overlay link. */
  overlayUrl(): Promise<string>;
  hintSnoozed(): boolean;
  persistHintChoice(snooze: boolean): void;
  showToast(text: string): void;
}

export const OVERLAY_LINK_COPIED = '直播叠加链接已复制';
const STATUS_HIDE_MS = 30_000;

const $ = <T extends HTMLElement>(root: Document, id: string) => root.getElementById(id) as T;

export class OverlayControls {
  private key: OverlayStatusView | '' = '';
  private hideTimer = 0;
  private dismissed = false;

  constructor(
    private readonly texts: Readonly<Record<OverlayStatusView, { text: string; hint: string }>>,
    private readonly labels: (key: string) => { label: string; title: string; active: boolean },
    private readonly root: Document = document,
  ) {}

  private get dialog(): HTMLDialogElement {
    return $<HTMLDialogElement>(this.root, 'overlayDialog');
  }

  bind(actions: OverlayControlActions): void {
    const root = this.root;
    $(root, 'overlayBtn').addEventListener('click', () => {
      if (actions.publishing()) {
        actions.stop();
        if (this.dialog.open) this.dialog.close();
        return;
      }
      void this.openDialog(actions);
    });
    $(root, 'copyOverlayLinkBtn').addEventListener('click', () => void this.copyLink(actions, $<HTMLInputElement>(root, 'overlayLinkInput').value));
    $(root, 'closeOverlayDialogBtn').addEventListener('click', () => this.dialog.close());
    this.dialog.addEventListener('close', () => actions.persistHintChoice($<HTMLInputElement>(root, 'overlaySnoozeInput').checked));
    $(root, 'overlayStatusClose').addEventListener('click', () => {
      this.dismissed = true;
      $(root, 'overlayStatus').hidden = true;
    });
  }

  async openDialog(actions: OverlayControlActions): Promise<void> {
    const link = await actions.overlayUrl();
    if (actions.hintSnoozed()) {
      await this.copyLink(actions, link);
      return;
    }
    $<HTMLInputElement>(this.root, 'overlayLinkInput').value = link;
    $<HTMLInputElement>(this.root, 'overlaySnoozeInput').checked = false;
    if (this.dialog.open) return;
    try {
      this.dialog.showModal();
    } catch {
      this.dialog.setAttribute('open', '');
    }
  }

  /** Copies the link; answers false (without a message) when neither way works. */
  async copyLink(actions: OverlayControlActions, link: string): Promise<boolean> {
    const text = link || (await actions.overlayUrl());
    try {
      await navigator.clipboard.writeText(text);
      actions.showToast(OVERLAY_LINK_COPIED);
      return true;
    } catch {
      const field = $<HTMLInputElement>(this.root, 'overlayLinkInput');
      field.value = text;
      field.focus();
      field.select();
      if (this.root.execCommand?.('copy')) {
        actions.showToast(OVERLAY_LINK_COPIED);
        return true;
      }
      return false;
    }
  }

  /** Shows a status on the pill, in the dialog and on the rail button. */
  setStatus(key: OverlayStatusView): void {
    const changed = key !== this.key;
    clearTimeout(this.hideTimer);
    this.hideTimer = 0;
    if (changed) this.dismissed = false;
    this.key = key;
    const { text, hint } = this.texts[key];
    const root = this.root;

    const pill = $(root, 'overlayStatus');
    pill.dataset.state = key;
    $(root, 'overlayStatusText').textContent = text;
    // The overlay view never shows it: its style sheet hides the pill with every other control.
    pill.hidden = key === 'off' || this.dismissed;
    if (!pill.hidden && changed) {
      this.hideTimer = window.setTimeout(() => {
        if (this.key !== key) return;
        this.dismissed = true;
        pill.hidden = true;
      }, STATUS_HIDE_MS);
    }

    const box = $(root, 'overlayDialogStatus');
    box.dataset.state = key;
    $(root, 'overlayDialogStatusText').textContent = text;
    $(root, 'overlayDialogStatusHint').textContent = hint;

    const button = $(root, 'overlayBtn');
    const look = this.labels(key);
    button.dataset.overlayState = key;
    button.classList.toggle('active', look.active);
    button.setAttribute('aria-pressed', String(look.active));
    button.setAttribute('aria-label', look.label);
    button.title = look.title;
  }
}
