// The file name an exported page is saved under: the board's name, the
// page's number as the user counts pages (from 1), and the PNG extension,
// so that exports of different pages of one board sit side by side.

import { sanitizeFilename } from './sanitize-filename';

/** The name used for a board that has no name. */
export const UNNAMED_EXPORT_NAME = 'Velmoran白板手稿';

/**
 * The export file name of the page at `pageIndex` (counted from 0) of a board
 * named `boardName`. A name that is missing or not a string counts as empty.
 */
export function getExportFileName(boardName: unknown, pageIndex: number): string {
  const name = typeof boardName === 'string' && boardName !== '' ? boardName : UNNAMED_EXPORT_NAME;
  return `${sanitizeFilename(name)}-${pageIndex + 1}.png`;
}
