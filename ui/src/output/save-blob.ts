// Where a finished file goes. In a browser: into the folder the user granted
// for this visit, else nowhere (the caller hands it to the download). In the
// desktop host: straight into the chosen folder without a dialog; when there
// is none, or it was removed or made read-only since, through the save
// dialog, proposing that folder (or the system default) and the file's name.
import type { OutputKind } from './output-path-label';
import { joinOutputPath } from './join-output-path';
import { saveDialogOptions, type SaveDialogOptions } from './save-dialog-options';

/** The saved file's path (or folder-relative name), false for a cancel, undefined without a host. */
export type SaveAnswer = string | false | undefined;

/** The folder handle the browser grants (File System Access), as far as saving needs it. */
export interface GrantedFolder {
  readonly name: string;
  getFileHandle(name: string, options: { create: boolean }): Promise<{
    createWritable(): Promise<{ write(data: Blob): Promise<void>; close(): Promise<void>; abort?(): Promise<void> }>;
  }>;
}

export interface SaveTarget {
  inHost: boolean;
  grantedFolder: GrantedFolder | null;
  chosenFolder: string;
  defaultFolder: string;
}

export interface SaveDeps {
  /** Writes the blob to an absolute path; an existing file is only replaced by a complete one. */
  writeBytes(path: string, blob: Blob): Promise<void>;
  /** The host's save dialog: the picked path, or null when the user closed it. */
  saveDialog(options: SaveDialogOptions & { title: string }): Promise<string | null>;
  warn(message: string, error: unknown): void;
}

export const SAVE_DIALOG_TITLES: Readonly<Record<OutputKind, string>> = Object.freeze({
  recording: '保存录制视频',
  export: '保存导出的 PNG',
});

/** Whether a failure is the user closing a picker or aborting a write. */
export const isAbort = (error: unknown): boolean => error instanceof DOMException && error.name === 'AbortError';

async function writeIntoGrantedFolder(folder: GrantedFolder, fileName: string, blob: Blob): Promise<string> {
  const file = await folder.getFileHandle(fileName, { create: true });
  // The browser writes into a swap file and puts it in place at close: an
  // interrupted write leaves any earlier file of that name as it was.
  const writable = await file.createWritable();
  try {
    await writable.write(blob);
  } catch (error) {
    await writable.abort?.().catch(() => undefined);
    throw error;
  }
  await writable.close();
  return `${folder.name}/${fileName}`;
}

/** Saves `blob` as `fileName` of MIME `type` for the output `kind`. */
export async function saveBlobToOutput(
  kind: OutputKind,
  blob: Blob,
  fileName: string,
  type: string,
  target: SaveTarget,
  deps: SaveDeps,
): Promise<SaveAnswer> {
  if (target.grantedFolder && !target.inHost) {
    try {
      return await writeIntoGrantedFolder(target.grantedFolder, fileName, blob);
    } catch (error) {
      if (isAbort(error)) return false;
      deps.warn('Saving into the granted folder failed; downloading instead', error);
    }
  }
  if (!target.inHost) return undefined;

  if (target.chosenFolder) {
    const path = joinOutputPath(target.chosenFolder, fileName);
    try {
      await deps.writeBytes(path, blob);
      return path;
    } catch (error) {
      // A removed or read-only folder: the save dialog lets the user pick another place.
      deps.warn('Saving into the chosen folder failed; asking where to save', error);
    }
  }
  let picked: string | null;
  try {
    picked = await deps.saveDialog({
      ...saveDialogOptions(target.chosenFolder, target.defaultFolder, fileName, type),
      title: SAVE_DIALOG_TITLES[kind],
    });
  } catch (error) {
    if (isAbort(error)) return false;
    throw error;
  }
  if (!picked) return false;
  await deps.writeBytes(picked, blob);
  return picked;
}

/** Hands the blob to the browser's download under `fileName`. */
export function downloadBlobFallback(blob: Blob, fileName: string, root: Document = document): void {
  const url = URL.createObjectURL(blob);
  const link = root.createElement('a');
  link.href = url;
  link.download = fileName;
  link.rel = 'noopener';
  link.style.display = 'none';
  root.body.append(link);
  link.click();
  link.remove();
  // The download has taken its copy of the address by then.
  setTimeout(() => URL.revokeObjectURL(url), 2000);
}
