// A large text file (tens of megabytes) takes tens of seconds to wrap, one
// measured candidate per character. Done in one go that would freeze the
// board, so the same wrapping runs in slices of a few tens of milliseconds
// with a macrotask between them, in which the page paints and takes input.
// The pages come out exactly as `paginateText` makes them.
import { TEXT_LINE_WIDTH, TEXT_LINES_PER_PAGE } from './text-page';
import { wrapTextLine, type MeasureText } from './wrap-text-line';
import { nextMacrotask } from '../next-macrotask';

/** Most pages one text file may become: past it a file is a book, not a worksheet. */
export const MAX_TEXT_PAGES = 200;
export const TEXT_TOO_LONG_MESSAGE = `文本过长，超过 ${MAX_TEXT_PAGES} 页，请拆分后再导入`;

export interface SliceOptions {
  /** Most pages the text may fill; past it the wrapping stops and fails with TEXT_TOO_LONG_MESSAGE. */
  maxPages?: number;
  /** Longest stretch of work between two yields, ms. */
  sliceMs?: number;
  /** Code units of a long line wrapped in one call. */
  chunkLength?: number;
  /** Gives the page its turn; a fresh macrotask by default. */
  yieldToPage?: () => Promise<void>;
}

const isLowSurrogate = (unit: number): boolean => unit >= 0xdc00 && unit <= 0xdfff;

/**
 * The same text in one flat piece of memory. A wrapped piece grows one
 * character at a time, and the engine keeps such a string as a chain of
 * every intermediate join: kept as is, the pieces of a 20 MB file take some
 * 370 MB instead of 30 MB. Slicing copies the characters out of the chain.
 */
const flatten = (piece: string): string => ` ${piece}`.slice(1);

/**
 * The same pages as `paginateText`, wrapped in slices. A line longer than a
 * chunk is wrapped chunk by chunk: wrapping is greedy, so every piece before
 * the last one of a chunk is final, and the last one is carried into the
 * next chunk, where it re-forms unchanged before the next characters.
 */
export async function paginateTextInSlices(
  measure: MeasureText,
  text: string,
  { sliceMs = 40, chunkLength = 1024, yieldToPage = nextMacrotask, maxPages = MAX_TEXT_PAGES }: SliceOptions = {},
): Promise<string[][]> {
  const pageLines: string[] = [];
  const maxLines = maxPages * TEXT_LINES_PER_PAGE;
  // Stops as soon as the text is known to be too long, instead of wrapping all of it first.
  const checkLength = () => {
    if (pageLines.length > maxLines) throw new Error(TEXT_TOO_LONG_MESSAGE);
  };
  let sliceStart = performance.now();
  const takeTurn = async () => {
    if (performance.now() - sliceStart < sliceMs) return;
    await yieldToPage();
    sliceStart = performance.now();
  };

  for (const line of text.replace(/\r\n?/g, '\n').split('\n')) {
    let carry = '';
    let start = 0;
    while (line.length - start > chunkLength) {
      // Never cut a surrogate pair in two.
      const end = start + chunkLength + (isLowSurrogate(line.charCodeAt(start + chunkLength)) ? 1 : 0);
      const pieces = wrapTextLine(measure, carry + line.slice(start, end), TEXT_LINE_WIDTH);
      carry = pieces.pop() ?? '';
      for (const piece of pieces) pageLines.push(flatten(piece));
      start = end;
      checkLength();
      await takeTurn();
    }
    for (const piece of wrapTextLine(measure, carry + line.slice(start), TEXT_LINE_WIDTH)) pageLines.push(flatten(piece));
    checkLength();
    await takeTurn();
  }

  const pageCount = Math.max(1, Math.ceil(pageLines.length / TEXT_LINES_PER_PAGE));
  return Array.from({ length: pageCount }, (_, page) =>
    pageLines.slice(page * TEXT_LINES_PER_PAGE, (page + 1) * TEXT_LINES_PER_PAGE),
  );
}
