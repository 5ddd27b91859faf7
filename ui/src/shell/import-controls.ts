// The rail's "导入" button with its hidden file input, the status pill of a
// run with its "取消" button, pasting pictures anywhere in the window, and
// files dropped on the window, which are not imported but must not make the
// window leave the board to show the file.

export interface ImportControls {
  readonly importing: boolean;
  handleImportFiles(files: File[]): Promise<void>;
  handlePaste(event: ClipboardEvent): void;
  /** Stops the run in progress. */
  cancelImport(): void;
}

export interface ImportControlElements {
  button: HTMLButtonElement;
  input: HTMLInputElement;
  /** The status pill's text. */
  status: HTMLElement;
  /** The pill's "取消" button, shown with the text. */
  cancel: HTMLButtonElement;
}

/** Shows the status pill with the text and its cancel button, or hides both for an empty text. */
export function showImportStatus(elements: Pick<ImportControlElements, 'status' | 'cancel'>, text: string): void {
  elements.status.textContent = text;
  elements.status.hidden = !text;
  elements.cancel.hidden = !text;
}

export function bindImportControls(elements: ImportControlElements, root: Document, controls: ImportControls): void {
  const { button, input, cancel } = elements;
  button.addEventListener('click', () => {
    if (!controls.importing) input.click();
  });
  input.addEventListener('change', () => {
    const files = Array.from(input.files ?? []);
    // Emptied at once, so choosing the same file again still counts as a change.
    input.value = '';
    if (files.length) void controls.handleImportFiles(files);
  });
  cancel.addEventListener('click', () => controls.cancelImport());
  root.addEventListener('paste', (event) => controls.handlePaste(event));
  const refuseFiles = (event: DragEvent) => {
    if (!event.dataTransfer?.types.includes('Files')) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'none';
  };
  root.addEventListener('dragover', refuseFiles);
  root.addEventListener('drop', refuseFiles);
}
