// A Word file turned into the package docx-preview is given: read within the
// budget, every XML part made harmless, media the browser could not decode
// within the picture limits left out, and the parts stored again in a ZIP
// without compression (docx-preview's own unzipping then has nothing to
// inflate). docx-preview never sees the file as it came.
import { zipSync } from 'fflate';
import { IMAGE_HEADER_BYTES, readImageHeaderSize } from '../image-header';
import { MAX_IMAGE_EDGE, MAX_IMAGE_PIXELS } from '../image-limits';
import {
  cleanRelationships, dropAltChunks, dropDangerousAttributes, dropDocumentTypes,
} from './clean-package-xml';
import { PACKAGE_LIMITS, readPackage, type PackageLimits } from './read-package';

const isXmlPart = (name: string): boolean => /\.(xml|rels|vml)$/i.test(name);

/** The part's text made harmless. docx-preview reads every part as UTF-8, so the same decoding is used here. */
export function cleanXmlPart(name: string, text: string): string {
  let cleaned = dropDocumentTypes(text);
  cleaned = /\.rels$/i.test(name) ? cleanRelationships(cleaned) : dropAltChunks(cleaned);
  return dropDangerousAttributes(cleaned);
}

/** Whether a picture part claims more pixels than a picture may have (decoding it alone would take gigabytes). */
function isOversizedPicture(bytes: Uint8Array): boolean {
  const size = readImageHeaderSize(bytes.subarray(0, IMAGE_HEADER_BYTES));
  return !!size && (size.width * size.height > MAX_IMAGE_PIXELS || Math.max(size.width, size.height) > MAX_IMAGE_EDGE);
}

/** The cleaned package, as the bytes of a ZIP. Fails with the budget message (see `readPackage`). */
export function cleanWordPackage(bytes: Uint8Array, limits: PackageLimits = PACKAGE_LIMITS): Uint8Array {
  const parts = readPackage(bytes, limits);
  const decoder = new TextDecoder();
  const encoder = new TextEncoder();
  const cleaned: Record<string, Uint8Array> = {};
  for (const [name, content] of parts) {
    if (isXmlPart(name)) cleaned[name] = encoder.encode(cleanXmlPart(name, decoder.decode(content)));
    else if (!isOversizedPicture(content)) cleaned[name] = content;
  }
  return zipSync(cleaned, { level: 0 });
}
