// The small "更新" popover of the top bar: the current version, the status
// line and the button that checks for (and then downloads) a newer version.
import { APP_VERSION, checkForUpdates, type UpdateCheckApp } from '../host/updates';

const GAP = 8;

export function bindUpdatesControl(doc: Document, app: UpdateCheckApp = {}): void {
  const menuButton = doc.getElementById('updateMenuBtn') as HTMLButtonElement | null;
  const popover = doc.getElementById('updatePopover');
  const checkButton = doc.getElementById('checkUpdateBtn') as HTMLButtonElement | null;
  const statusLine = doc.getElementById('updateStatus');
  const versionLabel = doc.getElementById('updateCurrentVersion');
  if (!menuButton || !popover || !checkButton || !statusLine) return;
  if (versionLabel) versionLabel.textContent = APP_VERSION;

  const close = () => {
    popover.hidden = true;
    menuButton.setAttribute('aria-expanded', 'false');
  };
  const open = () => {
    // Each opening starts over: a download address found earlier may be stale.
    if (!checkButton.disabled) {
      delete checkButton.dataset.downloadUrl;
      checkButton.textContent = '检查更新';
    }
    popover.hidden = false;
    menuButton.setAttribute('aria-expanded', 'true');
    placeBelow(popover, menuButton);
    checkButton.focus();
  };

  menuButton.addEventListener('click', () => (popover.hidden ? open() : close()));
  checkButton.addEventListener('click', () => void checkForUpdates(app, checkButton, statusLine));
  popover.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    event.stopPropagation();
    close();
    menuButton.focus();
  });
  // A press anywhere else closes it, as with the other popovers.
  doc.addEventListener(
    'pointerdown',
    (event) => {
      const target = event.target as Node | null;
      if (popover.hidden || !target || popover.contains(target) || menuButton.contains(target)) return;
      close();
    },
    true,
  );
}

/** Hangs the popover under its top-bar button, right edges aligned, inside the window. */
function placeBelow(popover: HTMLElement, button: HTMLElement): void {
  const anchor = button.getBoundingClientRect();
  const box = popover.getBoundingClientRect();
  const viewportWidth = document.documentElement.clientWidth;
  const left = Math.max(GAP, Math.min(anchor.right - box.width, viewportWidth - box.width - GAP));
  popover.style.left = `${left}px`;
  popover.style.top = `${anchor.bottom + GAP}px`;
}
