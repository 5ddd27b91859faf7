// The importer for each kind of file. Document renderers are large and load
// on first use, so each document importer is its own chunk.
import type { ImportFileKind } from './file-kinds';
import { importImageFile } from './image-import';
import type { FileImporter } from './import-run';

/** `renderHost`: the off-screen container Word documents are laid out in. */
export function createFileImporters(renderHost: HTMLElement): Record<ImportFileKind, FileImporter> {
  return {
    image: importImageFile,
    pdf: (file, top, placer) => import('./pdf/import-pdf-file').then((pdf) => pdf.importPdfFile(file, top, placer)),
    docx: (file, top, placer) => import('./word/import-docx').then((word) => word.importDocxFile(file, top, placer, renderHost)),
    text: (file, top, placer) => import('./text/import-text').then((text) => text.importTextFile(file, top, placer)),
  };
}
