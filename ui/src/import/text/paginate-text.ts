// A text file becomes a run of fixed pages: every line wrapped to the page
// width, then the wrapped lines dealt out 43 to a page.
import { TEXT_LINE_WIDTH, TEXT_LINES_PER_PAGE } from './text-page';
import { wrapTextLine, type MeasureText } from './wrap-text-line';

/** The page lines of a text, in order; Windows (CR LF) and old Mac (CR) line ends count as LF. */
export function textPageLines(measure: MeasureText, text: string): string[] {
  return text
    .replace(/\r\n?/g, '\n')
    .split('\n')
    .flatMap((line) => wrapTextLine(measure, line, TEXT_LINE_WIDTH));
}

/** The lines of each page; always at least one page, so an empty file gives a blank page. */
export function paginateText(measure: MeasureText, text: string): string[][] {
  const lines = textPageLines(measure, text);
  const pageCount = Math.max(1, Math.ceil(lines.length / TEXT_LINES_PER_PAGE));
  return Array.from({ length: pageCount }, (_, page) =>
    lines.slice(page * TEXT_LINES_PER_PAGE, (page + 1) * TEXT_LINES_PER_PAGE),
  );
}
