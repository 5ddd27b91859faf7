// The importer for each kind of file. Document renderers are large and load
// on first use, so each document importer is its own chunk.
import type { ImportFileKind } from './file-kinds';
import { importImageFile } from './image-import';
import type { FileImporter } from './import-run';

export function createFileImporters(renderHost: () => HTMLElement | null): Record<ImportFileKind, FileImporter> {
  return {
    image: importImageFile,
    pdf: (file, top, placer) => import('./pdf/import-pdf-file').then((pdf) => pdf.importPdfFile(file, top, placer)),
    docx: async (file, top, placer) => {
      const host = renderHost();
      if (!host) throw new Error('没有识别到 Word 页面');
      return (await import('./word/import-docx')).importDocxFile(file, top, placer, host);
    },
    text: (file, top, placer) => import('./text/import-text').then((text) => text.importTextFile(file, top, placer)),
  };
}
