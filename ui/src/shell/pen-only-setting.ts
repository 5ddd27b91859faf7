// The settings dialog's "仅用手写笔书写" switch.

export interface PenOnlyActions {
  readonly penOnly: boolean;
  setPenOnly(on: boolean): void;
}

export function bindPenOnlySetting(toggle: HTMLInputElement, actions: PenOnlyActions): void {
  toggle.checked = actions.penOnly;
  toggle.addEventListener('change', () => actions.setPenOnly(toggle.checked));
}
