// The rail's "导入" button with its hidden file input, and pasting pictures
// anywhere in the window.

export interface ImportControls {
  readonly importing: boolean;
  handleImportFiles(files: File[]): Promise<void>;
  handlePaste(event: ClipboardEvent): void;
}

export function bindImportControls(button: HTMLButtonElement, input: HTMLInputElement, root: Document, controls: ImportControls): void {
  button.addEventListener('click', () => {
    if (!controls.importing) input.click();
  });
  input.addEventListener('change', () => {
    const files = Array.from(input.files ?? []);
    // Emptied at once, so choosing the same file again still counts as a change.
    input.value = '';
    if (files.length) void controls.handleImportFiles(files);
  });
  root.addEventListener('paste', (event) => controls.handlePaste(event));
}
