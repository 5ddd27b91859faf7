// The settings dialog: where recordings and exports are saved (and, later,
// updates, recording quality and the encoder). Opening it re-reads what may
// have changed outside the page, such as the system's default folders.

export type SettingsOutputKind = 'recording' | 'export';

export interface SettingsActions {
  /** Refreshes the dialog's status lines; a failure is logged and the dialog opens all the same. */
  refreshStatus(): Promise<void>;
  chooseOutputDirectory(kind: SettingsOutputKind): Promise<void>;
}

function dialog(root: Document): HTMLDialogElement {
  return root.getElementById('settingsDialog') as HTMLDialogElement;
}

/** Opens the dialog modally, or plainly open where modal opening is not possible. */
export function openSettingsDialog(actions: SettingsActions, root: Document = document): void {
  void actions.refreshStatus().catch((error: unknown) => console.warn('Settings status refresh failed', error));
  const element = dialog(root);
  if (element.open) return;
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
  root.getElementById('chooseRecordingPathBtn')!.addEventListener('click', () => void actions.chooseOutputDirectory('recording'));
  root.getElementById('chooseExportPathBtn')!.addEventListener('click', () => void actions.chooseOutputDirectory('export'));
  element.addEventListener('click', (event) => {
    if (isBackdropClick(element, event)) closeSettingsDialog(root);
  });
}
