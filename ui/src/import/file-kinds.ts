// Which importer takes a file, what imported items are called, and the
// messages an import run shows.

export type ImportFileKind = 'image' | 'pdf' | 'docx' | 'text';

/** What the run needs to know of a file; a `File` fits. */
export interface ImportFileInfo {
  name: string;
  type: string;
}

const IMAGE_EXTENSIONS = new Set(['png', 'jpg', 'jpeg', 'webp', 'gif', 'bmp']);

/** The text after the last "." of the name, lower-cased; a name without a dot is all extension. */
export function getImportExtension(name: string): string {
  return name.slice(name.lastIndexOf('.') + 1).toLowerCase();
}

/**
 * The importer for a file, or null when none takes it. Tests run in a fixed
 * order: a file typed as an image is an image whatever its name, a .docx is
 * Word whatever its type, and a file with no type is judged by its name.
 */
export function getImportFileKind(file: ImportFileInfo): ImportFileKind | null {
  const extension = getImportExtension(file.name);
  const type = file.type;
  if (type.startsWith('image/') || IMAGE_EXTENSIONS.has(extension)) return 'image';
  if (extension === 'pdf' || type === 'application/pdf') return 'pdf';
  if (extension === 'docx') return 'docx';
  if (extension === 'txt' || type === 'text/plain') return 'text';
  return null;
}

/** The failure of a run that meets a file no importer takes. */
export function getUnsupportedFileMessage(extension: string): string {
  return `暂不支持 ${extension ? `.${extension}` : '该'} 文件`;
}

/** Status while a file is read. */
export const getImportReadingStatus = (fileName: string): string => `正在读取 ${fileName}`;

/** The toast after a successful run. */
export const getImportDoneMessage = (count: number): string => `已导入 ${count} 个文件，可以直接在上面书写`;

/** Shown when a failure carries no text of its own. */
export const IMPORT_FAILED_MESSAGE = '文件导入失败';

/** The failure of encoding a rendered page. */
export const CANVAS_ENCODE_FAILED_MESSAGE = '无法生成页面图像';

/** What the user reads about a failed run: the failure's own text, else the general message. */
export function getImportFailureMessage(error: unknown): string {
  const text = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return text || IMPORT_FAILED_MESSAGE;
}

/** The name of the n-th page (from 1) of an imported document. */
export const getDocumentPageName = (fileName: string, pageNumber: number): string => `${fileName} · ${pageNumber}`;

/**
 * The name given to the `position`-th image (from 1) of one paste: pasted
 * images have no name of their own, and several can arrive at once.
 */
export function getPastedImageName(timeMs: number, position: number, type: string): string {
  const slash = type.indexOf('/');
  const subtype = slash < 0 ? '' : type.slice(slash + 1);
  const extension = subtype === 'jpeg' ? 'jpg' : subtype || 'png';
  return `剪贴板图片-${timeMs}-${position}.${extension}`;
}

/** One entry of a clipboard paste; a `DataTransferItem` fits. */
export interface PastedItem {
  kind: string;
  type: string;
  getAsFile(): File | null;
}

/**
 * The pasted images as named files, in clipboard order. Each keeps its
 * position among the image entries even when an earlier one yields no file,
 * so names stay tied to the clipboard's order.
 */
export function collectPastedImageFiles(items: ArrayLike<PastedItem>, timeMs: number): File[] {
  const images = Array.from(items).filter((item) => item.kind === 'file' && item.type.startsWith('image/'));
  const files: File[] = [];
  images.forEach((item, index) => {
    const file = item.getAsFile();
    if (!file) return;
    files.push(new File([file], getPastedImageName(timeMs, index + 1, item.type), { type: file.type || item.type }));
  });
  return files;
}
