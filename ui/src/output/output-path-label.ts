// What the settings dialog says about where a kind of output goes. The most
// specific answer wins: a folder the browser granted for this visit, then the
// folder the user chose, then the system default once the host has told us,
// and until then a note that the host is still being asked. In a plain
// browser without a granted folder the browser's own download setting decides.

export type OutputKind = 'recording' | 'export';

export const OUTPUT_KINDS: readonly OutputKind[] = Object.freeze(['recording', 'export']);

/** What is known about one kind's folder when its label is shown. */
export interface OutputFolderState {
  /** Name of the folder the browser granted for this run of the page, if any. */
  grantedFolderName?: string | null;
  /** The folder the user chose, or empty. */
  chosenPath: string;
  /** The system default folder as the host reported it, or empty while unknown. */
  defaultPath: string;
  /** Whether the page runs inside the desktop host. */
  inHost: boolean;
}

export const READING_DEFAULT_FOLDER_LABEL = '正在读取系统默认目录…';
export const BROWSER_DOWNLOADS_LABEL = '浏览器下载目录（由浏览器设置）';
export const SESSION_FOLDER_SUFFIX = '（本次会话）';
export const SYSTEM_DEFAULT_SUFFIX = '（系统默认）';

/** The label of a kind's output folder. */
export function outputPathLabel({ grantedFolderName, chosenPath, defaultPath, inHost }: OutputFolderState): string {
  if (grantedFolderName !== undefined && grantedFolderName !== null) return grantedFolderName + SESSION_FOLDER_SUFFIX;
  if (chosenPath) return chosenPath;
  if (defaultPath) return defaultPath + SYSTEM_DEFAULT_SUFFIX;
  return inHost ? READING_DEFAULT_FOLDER_LABEL : BROWSER_DOWNLOADS_LABEL;
}
