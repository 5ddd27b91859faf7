// What the host's save dialog proposes when a file cannot go straight into a
// chosen folder: the folder the user chose if there is one (even one that has
// since been removed, so the user sees which folder failed), else the
// system's default folder for the kind, with the file's own name; and one
// filter that matches the file's type, so the dialog keeps the extension.

import { joinOutputPath } from './join-output-path';

export interface SaveDialogFilter {
  name: string;
  extension: string;
}

export interface SaveDialogOptions {
  defaultPath: string;
  filter: SaveDialogFilter;
}

/** The one file-type filter offered for a blob of MIME `type`. */
export function saveDialogFilter(type: string): SaveDialogFilter {
  if (type === 'image/png') return { name: 'PNG 图片', extension: 'png' };
  return { name: '视频', extension: type.includes('mp4') ? 'mp4' : 'webm' };
}

/**
 * The save dialog's options for `fileName` of MIME `type`. `chosenFolder`
 * and `defaultFolder` are empty when not known; with neither, the dialog
 * proposes the bare file name.
 */
export function saveDialogOptions(
  chosenFolder: string,
  defaultFolder: string,
  fileName: string,
  type: string,
): SaveDialogOptions {
  const folder = chosenFolder || defaultFolder;
  return {
    defaultPath: folder ? joinOutputPath(folder, fileName) : fileName,
    filter: saveDialogFilter(type),
  };
}
