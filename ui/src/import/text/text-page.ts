// The fixed page a text file is printed on: A4 proportions (about 1 : √2),
// large enough that the text stays sharp when the page is zoomed on the board.

export const TEXT_PAGE_WIDTH = 2400;
export const TEXT_PAGE_HEIGHT = 3394;
export const TEXT_PAGE_MARGIN = 144;
export const TEXT_LINE_HEIGHT = 72;
export const TEXT_FONT = '44px "Microsoft YaHei", "Segoe UI", sans-serif';
export const TEXT_INK = '#202124';
export const TEXT_PAPER = '#ffffff';

/** Widest a line may be: the page less both margins (2112 px). */
export const TEXT_LINE_WIDTH = TEXT_PAGE_WIDTH - 2 * TEXT_PAGE_MARGIN;
/** Lines that fit between the top and bottom margins (43). */
export const TEXT_LINES_PER_PAGE = Math.floor((TEXT_PAGE_HEIGHT - 2 * TEXT_PAGE_MARGIN) / TEXT_LINE_HEIGHT);

/** The part of a 2D context a text page is painted with. */
export type TextPageContext = Pick<
  CanvasRenderingContext2D,
  'fillStyle' | 'font' | 'textAlign' | 'textBaseline' | 'fillRect' | 'fillText'
>;

/** Paints one page: white paper, then each line from the top-left margin down. */
export function paintTextPage(context: TextPageContext, lines: readonly string[]): void {
  context.fillStyle = TEXT_PAPER;
  context.fillRect(0, 0, TEXT_PAGE_WIDTH, TEXT_PAGE_HEIGHT);
  context.fillStyle = TEXT_INK;
  context.font = TEXT_FONT;
  // Lines are placed by their top edge and left end, whatever the document's direction.
  context.textAlign = 'left';
  context.textBaseline = 'top';
  lines.forEach((line, index) => {
    context.fillText(line, TEXT_PAGE_MARGIN, TEXT_PAGE_MARGIN + TEXT_LINE_HEIGHT * index);
  });
}
