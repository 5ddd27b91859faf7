// Whether a value that ends up in CSS could make the page fetch something.
// docx-preview writes a document's colours, font names and numbering texts
// into style sheets as they are; a value that closes the rule and adds a
// url() would make the board load an address the document chose. Only the
// object and data addresses docx-preview itself makes are allowed.

/** CSS functions that load a resource: url() and those taking an address as a string. */
const FETCHING_FUNCTION = /(url|image|image-set|cross-fade|element|src|expression)\(/i;
const URL_FUNCTION = /url\(\s*(?:"([^"]*)"|'([^']*)'|([^)\s]*))\s*\)/gi;

/** Turns CSS escapes (`\75`, `\(`) into the characters they stand for, as the CSS tokenizer does. */
export function decodeCssEscapes(value: string): string {
  return value.replace(/\\(?:([0-9a-fA-F]{1,6})[ \t\n\r\f]?|([^\n\r\f0-9a-fA-F]))/g, (_, hex: string | undefined, char: string | undefined) => {
    if (char !== undefined) return char;
    const code = parseInt(hex!, 16);
    return code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff) ? String.fromCodePoint(code) : '\ufffd';
  });
}

/** Addresses a rendered document may use: its own pictures and fonts as object or data addresses, and fragments. */
function isOwnAddress(address: string): boolean {
  const trimmed = address.trim();
  return trimmed.startsWith('#') || /^data:/i.test(trimmed) || /^blob:/i.test(trimmed);
}

/**
 * True when the value would load something other than an object, data or
 * fragment address: any url() to elsewhere, and any other loading function.
 */
export function fetchesFromOutside(value: string): boolean {
  const decoded = decodeCssEscapes(value);
  if (!FETCHING_FUNCTION.test(decoded)) return false;
  const rest = decoded.replace(URL_FUNCTION, (whole, quoted: string | undefined, single: string | undefined, bare: string | undefined) =>
    isOwnAddress(quoted ?? single ?? bare ?? '') ? '' : whole,
  );
  return FETCHING_FUNCTION.test(rest);
}
