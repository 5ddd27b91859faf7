// What docx-preview made of a document, made inert before it is shown
// anywhere: no element that runs script or embeds another page, no event
// handler, no address other than the document's own pictures and fonts
// (object and data addresses), web and mail links and fragments, and no
// style that loads anything from elsewhere. The package was cleaned before
// docx-preview read it; this is the check on what came out.
import { fetchesFromOutside } from './css-fetches';

/** Elements a rendered document never keeps: they run script, embed pages or media, or change addresses. */
const FORBIDDEN_ELEMENTS = new Set([
  'script', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'portal', 'link', 'meta', 'base', 'form',
  'noscript', 'template', 'audio', 'video', 'source', 'track',
]);

/** Attributes that hold an address. */
const ADDRESS_ATTRIBUTES = new Set([
  'href', 'xlink:href', 'src', 'srcset', 'srcdoc', 'action', 'formaction', 'data', 'poster', 'background', 'ping',
  'lowsrc', 'codebase', 'cite', 'longdesc', 'usemap', 'manifest',
]);

const isFragment = (address: string) => address.startsWith('#');
const isOwnPicture = (address: string) => /^(blob:|data:image\/)/i.test(address);
const isWebOrMailLink = (address: string) => /^(https?:|mailto:)/i.test(address);

/** Whether the element may keep this address in this attribute. */
export function isAllowedAddress(element: string, attribute: string, value: string): boolean {
  const address = value.replace(/[\u0000-\u0020\u007f-\u009f]+/g, '');
  if (isFragment(address)) return true;
  if ((element === 'a' || element === 'area') && (attribute === 'href' || attribute === 'xlink:href')) return isWebOrMailLink(address);
  if (element === 'img' && attribute === 'src') return isOwnPicture(address);
  if (element === 'image' && (attribute === 'href' || attribute === 'xlink:href')) return isOwnPicture(address);
  return false;
}

/** Removes every declaration that would load something from elsewhere. */
function dropFetchingDeclarations(style: CSSStyleDeclaration): void {
  for (let index = style.length - 1; index >= 0; index--) {
    const property = style.item(index);
    if (fetchesFromOutside(style.getPropertyValue(property))) style.removeProperty(property);
  }
}

/**
 * A style sheet's text with only style and font rules, each without the
 * declarations that load from elsewhere. Anything the parser does not take
 * (an @import, a broken rule) is gone as well.
 */
export function cleanStyleSheet(text: string): string {
  const sheet = new CSSStyleSheet();
  try {
    sheet.replaceSync(text);
  } catch {
    return '';
  }
  const kept: string[] = [];
  for (const rule of Array.from(sheet.cssRules)) {
    if (!(rule instanceof CSSStyleRule) && !(rule instanceof CSSFontFaceRule)) continue;
    dropFetchingDeclarations(rule.style);
    kept.push(rule.cssText);
  }
  return kept.join('\n');
}

/** Whether an attribute other than `style` may stay on the element: no handler, only allowed addresses, no outside loads. */
function mayKeepAttribute(element: string, attribute: string, value: string): boolean {
  if (attribute.startsWith('on')) return false;
  if (ADDRESS_ATTRIBUTES.has(attribute) || attribute.endsWith(':href')) return isAllowedAddress(element, attribute, value);
  return !fetchesFromOutside(value);
}

function cleanElement(element: Element): void {
  const name = element.localName.toLowerCase();
  if (FORBIDDEN_ELEMENTS.has(name)) {
    element.remove();
    return;
  }
  if (name === 'style') element.textContent = cleanStyleSheet(element.textContent ?? '');
  for (const attribute of Array.from(element.attributes)) {
    const attributeName = attribute.name.toLowerCase();
    if (attributeName === 'style') {
      const { style } = element as HTMLElement | SVGElement;
      if (style) dropFetchingDeclarations(style);
    } else if (!mayKeepAttribute(name, attributeName, attribute.value)) {
      element.removeAttribute(attribute.name);
    }
  }
}

/** The rendered nodes made inert (everything inside them too, in place), without those that may not stay at all. */
export function makeInert(nodes: readonly Node[]): Node[] {
  const kept: Node[] = [];
  for (const node of nodes) {
    if (node.nodeType === Node.ELEMENT_NODE) {
      const root = node as Element;
      if (FORBIDDEN_ELEMENTS.has(root.localName.toLowerCase())) continue;
      for (const element of [root, ...Array.from(root.querySelectorAll('*'))]) cleanElement(element);
    } else if (node.nodeType !== Node.TEXT_NODE && node.nodeType !== Node.COMMENT_NODE) {
      continue;
    }
    kept.push(node);
  }
  return kept;
}
