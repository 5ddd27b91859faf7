// File names the user's board names turn into. Exports and recordings are
// written on Windows as well, where < > : " / \ | ? * and control characters
// are refused in a file name, so each becomes "_"; white space at the ends
// is dropped because Windows trims it silently and the file would then not be
// found under the name we wrote.

/** The name used when nothing is left of the board's name. */
export const FALLBACK_FILE_NAME = 'Velmoran白板';

const FORBIDDEN_IN_FILE_NAMES = /[<>:"/\\|?*\u0000-\u001f]/g;

/** `name` made safe as a Windows file name; never empty. */
export function sanitizeFilename(name: string): string {
  const safe = name.replace(FORBIDDEN_IN_FILE_NAMES, '_').trim();
  return safe === '' ? FALLBACK_FILE_NAME : safe;
}
