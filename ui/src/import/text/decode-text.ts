// Plain-text files come from anywhere: Windows editors that save UTF-16 with a
// byte-order mark, UTF-8 with or without one, and older Chinese files in GBK.
// Nothing here ever fails: bytes that are neither marked UTF-16 nor valid UTF-8
// are read as GB18030, which covers GBK and every byte sequence.

export type TextSource = Blob | ArrayBuffer | Uint8Array;

/** Reads a text file (or its bytes) and answers its text. */
export async function decodeTextFile(source: TextSource): Promise<string> {
  if (source instanceof Uint8Array) return decodeTextBytes(source);
  if (source instanceof ArrayBuffer) return decodeTextBytes(new Uint8Array(source));
  return decodeTextBytes(new Uint8Array(await source.arrayBuffer()));
}

/** The text of a file's bytes, chosen by byte-order mark, then UTF-8, then GB18030. */
export function decodeTextBytes(bytes: Uint8Array): string {
  // The mark is taken off by hand; the decoders keep any further FF FE / FE FF as text.
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return utf16le(bytes.subarray(2));
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return utf16le(swapBytePairs(bytes.subarray(2)));
  try {
    // Fatal so that a GBK file is not shown as replacement characters; the
    // decoder drops one leading UTF-8 mark by itself.
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder('gb18030').decode(bytes);
  }
}

function utf16le(bytes: Uint8Array): string {
  // Not fatal: a final odd byte or an unpaired surrogate reads as U+FFFD.
  return new TextDecoder('utf-16le', { ignoreBOM: true }).decode(bytes);
}

/** Big-endian UTF-16 turned little-endian; a final odd byte stays last, alone. */
function swapBytePairs(bytes: Uint8Array): Uint8Array {
  const out = new Uint8Array(bytes);
  for (let i = 0; i + 1 < out.length; i += 2) {
    out[i] = bytes[i + 1];
    out[i + 1] = bytes[i];
  }
  return out;
}
