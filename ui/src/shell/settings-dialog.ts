// The settings dialog: the update check, the recording quality and encoder,
// and where recordings and exports are saved. Opening it re-reads what may
// have changed outside the page, such as the system's default folders, and
// starts the update check over.
import { APP_VERSION } from '../host/updates';

export type SettingsOutputKind = 'recording' | 'export';

export interface SettingsActions {
  /** Refreshes the dialog's status lines; a failure is logged and the dialog opens all the same. */
  refreshStatus(): Promise<void>;
  chooseOutputDirectory(kind: SettingsOutputKind): Promise<void>;
  /** The update button's click: checks, or opens the download a check found. */
  checkForUpdates(): Promise<void>;
}

const CHECK_UPDATE_TEXT = '检查更新';

function dialog(root: Document): HTMLDialogElement {
  return root.getElementById('settingsDialog') as HTMLDialogElement;
}

function refreshStatus(actions: SettingsActions): void {
  const failed = (error: unknown) => console.warn('Settings status refresh failed', error);
  try {
    void actions.refreshStatus().catch(failed);
  } catch (error) {
    failed(error);
  }
}

/**
 * Each opening starts the update check over: a download address found
 * earlier may be stale. A check still running keeps its button and line; it
 * reports into them when it ends.
 */
function resetUpdateCheck(root: Document): void {
  const button = root.getElementById('checkUpdateBtn') as HTMLButtonElement;
  if (button.disabled) return;
  delete button.dataset.downloadUrl;
  button.textContent = CHECK_UPDATE_TEXT;
  root.getElementById('updateStatus')!.textContent = `当前版本 ${APP_VERSION}`;
}

/** Opens the dialog modally, or plainly open where modal opening is not possible. */
export function openSettingsDialog(actions: SettingsActions, root: Document = document): void {
  refreshStatus(actions);
  const element = dialog(root);
  if (element.open) return;
  resetUpdateCheck(root);
  try {
    element.showModal();
  } catch (error) {
    console.warn('Settings dialog modal open failed', error);
    element.setAttribute('open', '');
  }
}

export function closeSettingsDialog(root: Document = document): void {
  const element = dialog(root);
  if (typeof element.close === 'function') element.close();
  else element.removeAttribute('open');
}

// The backdrop belongs to the dialog element, so its clicks target the
// dialog itself; so do clicks on the dialog's own padding, which must not close it.
function isBackdropClick(element: HTMLDialogElement, event: MouseEvent): boolean {
  if (event.target !== element) return false;
  const box = element.getBoundingClientRect();
  return event.clientX < box.left || event.clientX > box.right || event.clientY < box.top || event.clientY > box.bottom;
}

export function bindSettingsDialog(actions: SettingsActions, root: Document = document): void {
  const element = dialog(root);
  root.getElementById('settingsBtn')!.addEventListener('click', () => openSettingsDialog(actions, root));
  root.getElementById('closeSettingsBtn')!.addEventListener('click', () => closeSettingsDialog(root));
  root.getElementById('checkUpdateBtn')!.addEventListener('click', () => void actions.checkForUpdates());
  root.getElementById('chooseRecordingPathBtn')!.addEventListener('click', () => void actions.chooseOutputDirectory('recording'));
  root.getElementById('chooseExportPathBtn')!.addEventListener('click', () => void actions.chooseOutputDirectory('export'));
  element.addEventListener('click', (event) => {
    if (isBackdropClick(element, event)) closeSettingsDialog(root);
  });
}
