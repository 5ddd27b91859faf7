// Text pages have no hyphenation or word boundaries to honour: Chinese has no
// spaces, and a line must never run past the margin, so a line breaks between
// any two characters, words included.

/** Width of a text in the page font, in pixels (the canvas's measureText in the app). */
export type MeasureText = (text: string) => number;

const TAB_AS_SPACES = '    ';

/**
 * The pieces of one line, each no wider than the limit, joined back they give
 * the line (tabs as four spaces). A character wider than the limit by itself
 * stands alone; an empty line yields one empty piece so it still takes a line.
 */
export function wrapTextLine(measure: MeasureText, line: string, limit: number): string[] {
  if (line === '') return [''];
  const pieces: string[] = [];
  let piece = '';
  // for..of walks code points, so a surrogate pair is never cut in two.
  for (const character of line.replace(/\t/g, TAB_AS_SPACES)) {
    const candidate = piece + character;
    if (piece !== '' && measure(candidate) > limit) {
      pieces.push(piece);
      piece = character;
    } else {
      piece = candidate;
    }
  }
  if (piece !== '' || pieces.length === 0) pieces.push(piece);
  return pieces;
}
