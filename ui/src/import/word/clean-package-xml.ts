// The XML of a Word package made harmless before docx-preview reads it. The
// browser's XML parser expands entities a document declares, so a few
// nested declarations grow to gigabytes: Word never writes a document type
// declaration, a part that declares entities is refused, and any other
// declaration goes. Alt chunks (HTML or other files embedded to be shown as they are)
// go with their relationships; external relationships stay only for web and
// mail links; attribute values that would load something or run script when
// docx-preview writes them into CSS or links are dropped. This works on the
// text, in a worker, where no XML parser is available and the board's thread
// stays free.
import { ImportOverBudget } from '../import-budget';
import { fetchesFromOutside } from './css-fetches';

/**
 * Removes every document type declaration, internal subset included (an
 * unterminated one takes the rest of the text). Fails with the budget
 * message when a declaration declares entities.
 */
export function dropDocumentTypes(xml: string): string {
  const opening = /<!DOCTYPE/gi;
  let result = '';
  let from = 0;
  for (let match = opening.exec(xml); match; match = opening.exec(xml)) {
    result += xml.slice(from, match.index);
    from = endOfDeclaration(xml, match.index + match[0].length);
    if (/<!ENTITY/i.test(xml.slice(match.index, from))) throw new ImportOverBudget();
    opening.lastIndex = from;
  }
  return result + xml.slice(from);
}

/** The index after the `>` that closes a declaration, skipping its internal subset, strings and comments. */
function endOfDeclaration(xml: string, index: number): number {
  let depth = 0;
  while (index < xml.length) {
    const char = xml[index];
    if (xml.startsWith('<!--', index)) {
      const end = xml.indexOf('-->', index + 4);
      if (end < 0) return xml.length;
      index = end + 3;
      continue;
    }
    if (char === '"' || char === "'") {
      const end = xml.indexOf(char, index + 1);
      if (end < 0) return xml.length;
      index = end + 1;
      continue;
    }
    if (char === '[') depth++;
    else if (char === ']') depth = Math.max(0, depth - 1);
    else if (char === '>' && depth === 0) return index + 1;
    index++;
  }
  return xml.length;
}

/** Removes alt-chunk elements, whatever their prefix. */
export function dropAltChunks(xml: string): string {
  return xml.replace(/<([\w.-]+:)?altChunk\b(?:[^>"']|"[^"]*"|'[^']*')*?(?:\/>|>[\s\S]*?<\/\1altChunk\s*>)/g, '');
}

const START_TAG = /<[A-Za-z_][\w.:-]*(?:\s+[^\s=/>]+\s*=\s*(?:"[^"]*"|'[^']*'))*\s*\/?>/g;
const ATTRIBUTE = /(\s+)([^\s=/>]+)(\s*=\s*)("[^"]*"|'[^']*')/g;
const NAMED_ENTITIES: Record<string, string> = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

/** An attribute value with its character and predefined entity references replaced. */
export function decodeAttributeValue(raw: string): string {
  return raw.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|lt|gt|amp|quot|apos);/g, (_, name: string) => {
    if (name[0] !== '#') return NAMED_ENTITIES[name];
    const code = name[1] === 'x' ? parseInt(name.slice(2), 16) : parseInt(name.slice(1), 10);
    return code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : '\ufffd';
  });
}

/** Schemes that run script or reach the user's files when a link or picture uses them. */
const SCRIPT_OR_FILE_SCHEME = /^(javascript|vbscript|livescript|file|data:text\/html):?/i;

/** Whether an attribute value could load something from elsewhere or run script once it reaches CSS or a link. */
export function isDangerousValue(value: string): boolean {
  // Address parsers drop spaces and controls inside a scheme ("java\tscript:").
  const squeezed = value.replace(/[\u0000-\u0020\u007f-\u009f]+/g, '');
  return SCRIPT_OR_FILE_SCHEME.test(squeezed) || /(?:javascript|vbscript):/i.test(squeezed) || fetchesFromOutside(value);
}

/** Drops every attribute whose value is dangerous (see `isDangerousValue`). */
export function dropDangerousAttributes(xml: string): string {
  return xml.replace(START_TAG, (tag) => {
    // A dangerous value holds a bracket, a colon or an escape; most tags hold none in their values.
    if (!/=\s*["'][^"']*[(:&\\]/.test(tag)) return tag;
    return tag.replace(ATTRIBUTE, (whole, _space, _name, _equals, quoted: string) =>
      isDangerousValue(decodeAttributeValue(quoted.slice(1, -1))) ? '' : whole,
    );
  });
}

const RELATIONSHIP = /<(?:[\w.-]+:)?Relationship\b(?:\s+[^\s=/>]+\s*=\s*(?:"[^"]*"|'[^']*'))*\s*\/?>(?:\s*<\/(?:[\w.-]+:)?Relationship\s*>)?/g;
const LINK_SCHEME = /^(https?|mailto):/i;

function attributesOf(tag: string): Map<string, string> {
  const attributes = new Map<string, string>();
  for (const [, , name, , quoted] of tag.matchAll(ATTRIBUTE)) attributes.set(name, decodeAttributeValue(quoted.slice(1, -1)));
  return attributes;
}

/** Whether a relationship may stay: not an alt chunk, and outside the package only as a web or mail link. */
function keepsRelationship(tag: string): boolean {
  const attributes = attributesOf(tag);
  const type = attributes.get('Type') ?? '';
  if (/\/aFChunk$/i.test(type)) return false;
  if ((attributes.get('TargetMode') ?? '').toLowerCase() !== 'external') return true;
  return /\/hyperlink$/i.test(type) && LINK_SCHEME.test((attributes.get('Target') ?? '').trim());
}

/** Removes alt-chunk relationships and every external one other than a web or mail link. */
export function cleanRelationships(xml: string): string {
  return xml.replace(RELATIONSHIP, (tag) => (keepsRelationship(tag) ? tag : ''));
}

/** The main document's part name, from the package's root relationships. */
export function mainDocumentPath(rootRelationships: string | undefined): string {
  for (const [tag] of (rootRelationships ?? '').matchAll(RELATIONSHIP)) {
    const attributes = attributesOf(tag);
    if (/\/officeDocument$/i.test(attributes.get('Type') ?? '')) return (attributes.get('Target') ?? '').replace(/^\//, '');
  }
  return 'word/document.xml';
}

/**
 * At least as many pages as the document lays out into: one, plus one for
 * every mark where docx-preview may start a page (page breaks, section ends,
 * breaks Word recorded, paragraphs that start a page).
 */
export function countPagesAtMost(documentXml: string): number {
  const breaks = documentXml.match(
    /<(?:[\w.-]+:)?(?:br\b(?:[^>"']|"[^"]*"|'[^']*')*type\s*=\s*["']page["']|sectPr\b|lastRenderedPageBreak\b|pageBreakBefore\b)/g,
  );
  return 1 + (breaks?.length ?? 0);
}
