// One PNG export of the active page: the raster sized by the export scale,
// the page painted onto it from the board state (not from the screen, so
// scrolling, zoom and what is loaded on screen do not matter), encoded, and
// handed to the output folders. Every ending has its message; the raster is
// freed in every case and the board is never touched.
import type { ImportItem, PageRecord } from '../model/records';
import { canvasToBlob, releaseTemporaryCanvas } from '../import/raster';
import { getExportFileName } from './export-file-name';
import {
  INVALID_CANVAS_MESSAGE,
  NO_EXPORT_CANVAS_MESSAGE,
  PNG_ENCODE_FAILED_MESSAGE,
  exportDoneMessage,
  exportFailedMessage,
} from './export-messages';
import { planExportPaint } from './export-paint-plan';
import { paintExportPage, type PaintPacing } from './export-painter';
import { getExportRaster } from './export-raster';
import type { SaveAnswer } from './save-blob';

export const EXPORT_BUSY_MESSAGE = '正在导出 PNG，请稍候';

/** What is exported, taken when the user pressed the button. */
export interface ExportSubject {
  page: PageRecord;
  pageIndex: number;
  boardName: string;
  /** The page's size in page units (its width and its full height). */
  width: number;
  height: number;
  inkColor: string;
}

export interface PngExportDeps {
  subject(): ExportSubject;
  drawImports(context: CanvasRenderingContext2D, items: readonly ImportItem[]): Promise<void>;
  save(blob: Blob, fileName: string): Promise<SaveAnswer>;
  download(blob: Blob, fileName: string): void;
  showToast(text: string): void;
  /** Told when an export starts and ends (the button shows it is busy). */
  busyChanged?(busy: boolean): void;
  encode?(canvas: HTMLCanvasElement): Promise<Blob | null>;
  pacing?: PaintPacing;
}

async function encodePng(canvas: HTMLCanvasElement): Promise<Blob | null> {
  return canvasToBlob(canvas, 'image/png').catch(() => null);
}

export class PngExport {
  exporting = false;

  constructor(private readonly deps: PngExportDeps) {}

  /** Runs one export; completes when the file is saved, the user cancelled, or the failure is shown. */
  async exportPNG(): Promise<void> {
    if (this.exporting) {
      this.deps.showToast(EXPORT_BUSY_MESSAGE);
      return;
    }
    this.exporting = true;
    this.deps.busyChanged?.(true);
    let canvas: HTMLCanvasElement | null = null;
    try {
      // Lists are copied: strokes written while the export paints belong to the next one.
      const subject = this.deps.subject();
      const page: PageRecord = {
        ...subject.page,
        strokes: [...(subject.page.strokes ?? [])],
        shapes: [...(subject.page.shapes ?? [])],
        imports: [...(subject.page.imports ?? [])],
      };
      const raster = getExportRaster(subject.width, subject.height);
      if (!raster) throw new Error(INVALID_CANVAS_MESSAGE);
      canvas = document.createElement('canvas');
      canvas.width = raster.width;
      canvas.height = raster.height;
      const context = canvas.getContext('2d', { alpha: false });
      if (!context) throw new Error(NO_EXPORT_CANVAS_MESSAGE);
      context.scale(raster.scale, raster.scale);
      await paintExportPage(context, planExportPaint(page, subject.width, subject.height), {
        drawImports: (target, items) => this.deps.drawImports(target, items),
        inkColor: subject.inkColor,
      }, this.deps.pacing);

      const blob = await (this.deps.encode ?? encodePng)(canvas);
      if (!blob || !blob.size) throw new Error(PNG_ENCODE_FAILED_MESSAGE);
      releaseTemporaryCanvas(canvas);
      canvas = null;

      const fileName = getExportFileName(subject.boardName, subject.pageIndex);
      const answer = await this.deps.save(blob, fileName);
      if (answer === undefined) this.deps.download(blob, fileName);
      this.deps.showToast(exportDoneMessage(answer, raster.scale));
    } catch (error) {
      console.error('Whiteboard export failed', error);
      this.deps.showToast(exportFailedMessage(error));
    } finally {
      releaseTemporaryCanvas(canvas);
      this.exporting = false;
      this.deps.busyChanged?.(false);
    }
  }
}
