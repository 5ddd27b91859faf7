// The rail's "导入" button with its hidden file input, pasting pictures
// anywhere in the window, and files dropped on the window, which are not
// imported but must not make the window leave the board to show the file.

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
  const refuseFiles = (event: DragEvent) => {
    if (!event.dataTransfer?.types.includes('Files')) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'none';
  };
  root.addEventListener('dragover', refuseFiles);
  root.addEventListener('drop', refuseFiles);
}
