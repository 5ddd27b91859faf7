// The importer for each kind of file. Document renderers are large and load
// on first use, so each document importer is its own chunk.
import type { ImportFileKind } from './file-kinds';
import { importImageFile } from './image-import';
import type { FileImporter } from './import-run';

export function createFileImporters(renderHost: () => HTMLElement | null): Record<ImportFileKind, FileImporter> {
  void renderHost;
  return {
    image: importImageFile,
    pdf: (file, top, placer) => import('./pdf/import-pdf-file').then((pdf) => pdf.importPdfFile(file, top, placer)),
    docx: () => Promise.reject(new Error('没有识别到 Word 页面')),
    text: () => Promise.reject(new Error('文件导入失败')),
  };
}
