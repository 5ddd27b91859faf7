// What one import may cost. A small hostile file (a ZIP that inflates to
// gigabytes, XML entities that expand without end, a PDF page of millions of
// drawing operators) once held the board for minutes; every document import
// now stops at these limits with a message, and the user can stop a run.
import { MAX_PAGE_HEIGHT } from '../model/normalize';

/** The message of an import stopped at a budget, or of a file too damaged to read. */
export const IMPORT_OVER_BUDGET_MESSAGE = '文件过大或已损坏，已停止导入';
/** The message of a run the user stopped. */
export const IMPORT_CANCELLED_MESSAGE = '已取消导入';
/** The message of a run stopped because the page is as tall as a page may be. */
export const PAGE_FULL_MESSAGE = '页面已达到最大高度，其余内容未导入';

/** Most pages one document may bring: about as many A4 pages as fit on one board page. */
export const MAX_DOCUMENT_PAGES = 500;
export const getTooManyPagesMessage = (pages: number): string =>
  `文档共有 ${pages} 页，一次最多导入 ${MAX_DOCUMENT_PAGES} 页`;

/**
 * Longest an import may go without placing a page, ms: reading and opening a
 * file count towards its first page. A real page takes a second or two on a
 * desktop, but several in the desktop host's software rendering on a slow or
 * busy machine (loading the Word modules, laying out, photographing at four
 * times the size); a limit near that would refuse ordinary documents there.
 */
export const IMPORT_PAGE_DEADLINE_MS = 20_000;

/** The tallest a page may grow through an import: what a stored board may hold. */
export { MAX_PAGE_HEIGHT };

/** The failure of a run the user stopped. */
export class ImportCancelled extends Error {
  constructor() {
    super(IMPORT_CANCELLED_MESSAGE);
    this.name = 'ImportCancelled';
  }
}

/** The failure of an import that went past a budget. */
export class ImportOverBudget extends Error {
  constructor(message = IMPORT_OVER_BUDGET_MESSAGE) {
    super(message);
    this.name = 'ImportOverBudget';
  }
}

/** Why a run stopped: the error it was stopped with, else as cancelled. */
const stopReason = (signal: AbortSignal): Error => (signal.reason instanceof Error ? signal.reason : new ImportCancelled());

/** Fails with the reason the run was stopped (cancelled, over budget) once it has been. */
export function throwIfStopped(signal: AbortSignal): void {
  if (signal.aborted) throw stopReason(signal);
}

/**
 * Waits for `work`, but no longer than the run goes on: once it is stopped
 * this fails with the reason. The work itself is not stopped here: the
 * caller frees what it started (ends the worker, removes the frame).
 */
export function untilStopped<T>(work: Promise<T>, signal: AbortSignal): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const onStop = () => reject(stopReason(signal));
    if (signal.aborted) return onStop();
    signal.addEventListener('abort', onStop, { once: true });
    const done = () => signal.removeEventListener('abort', onStop);
    work.then(
      (value) => {
        done();
        resolve(value);
      },
      (error: unknown) => {
        done();
        reject(error);
      },
    );
  });
}
