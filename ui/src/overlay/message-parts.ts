// A peer data channel refuses a single message above its size limit, and a
// frame of a full page is far larger. Such a message goes out as parts, each
// a small JSON envelope with a slice of the message's text; a message that
// fits travels unchanged, so a peer that knows only the overlay messages
// still reads everything but the parts (whose type it ignores).

export const MESSAGE_PART_TYPE = 'overlay-message-part';
/** What every current browser's data channel takes in one message. */
export const DEFAULT_MESSAGE_BYTES = 64 * 1024;
/** Below this an envelope would carry almost no text. */
export const MIN_MESSAGE_BYTES = 1024;

export interface MessagePart {
  type: typeof MESSAGE_PART_TYPE;
  /** Names the message the part belongs to, unique per sender. */
  id: string;
  index: number;
  count: number;
  /** This part's slice of the message's text. */
  data: string;
}

/** Bytes of a code unit once written inside a JSON string and encoded as UTF-8. */
function escapedBytes(unit: number): number {
  if (unit === 0x22 || unit === 0x5c) return 2;
  if (unit < 0x20) return unit === 0x08 || unit === 0x09 || unit === 0x0a || unit === 0x0c || unit === 0x0d ? 2 : 6;
  if (unit < 0x80) return 1;
  if (unit < 0x800) return 2;
  return 3;
}

const isHighSurrogate = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

/** UTF-8 size of text that JSON wrote (so no lone surrogates). */
export function utf8Bytes(text: string): number {
  let bytes = 0;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (isHighSurrogate(unit) && isLowSurrogate(text.charCodeAt(i + 1))) {
      bytes += 4;
      i++;
    } else bytes += 3;
  }
  return bytes;
}

/**
 * Slices of `text` whose JSON-escaped UTF-8 form stays within `budget`
 * bytes. A surrogate pair is never cut; a lone one counts as its escape.
 */
function slices(text: string, budget: number): string[] {
  const result: string[] = [];
  let start = 0;
  let used = 0;
  for (let i = 0; i < text.length; ) {
    const unit = text.charCodeAt(i);
    const pair = isHighSurrogate(unit) && isLowSurrogate(text.charCodeAt(i + 1));
    const width = pair ? 2 : 1;
    const cost = pair ? 4 : isHighSurrogate(unit) || isLowSurrogate(unit) ? 6 : escapedBytes(unit);
    if (used + cost > budget) {
      result.push(text.slice(start, i));
      start = i;
      used = 0;
    }
    used += cost;
    i += width;
  }
  result.push(text.slice(start));
  return result;
}

export class MessageSplitter {
  private nextId = 0;
  readonly limit: number;

  /**
   * `prefix` keeps ids apart across senders and page loads: a receiver
   * ignores late parts of a message it gave up on, so an id must not come
   * back after the sender reloads.
   */
  constructor(
    limit = DEFAULT_MESSAGE_BYTES,
    private readonly prefix = `${Math.random().toString(36).slice(2, 10)}-`,
  ) {
    this.limit = Math.max(MIN_MESSAGE_BYTES, Math.floor(limit) || DEFAULT_MESSAGE_BYTES);
  }

  /** The texts to send for one message: the text itself when it fits. */
  split(text: string): string[] {
    if (text.length * 3 <= this.limit || utf8Bytes(text) <= this.limit) return [text];
    const id = `${this.prefix}${(this.nextId++).toString(36)}`;
    // The envelope's own bytes, with room for the longest index and count.
    const widest = Number.MAX_SAFE_INTEGER;
    const envelope = utf8Bytes(JSON.stringify(part(id, widest, widest, '')));
    const budget = this.limit - envelope;
    if (budget < 16) throw new RangeError('message part limit leaves no room for text');
    const pieces = slices(text, budget);
    return pieces.map((data, index) => JSON.stringify(part(id, index, pieces.length, data)));
  }
}

function part(id: string, index: number, count: number, data: string): MessagePart {
  return { type: MESSAGE_PART_TYPE, id, index, count, data };
}
