// A peer data channel refuses a single message above its size limit, and a
// frame of a full page is far larger. Such a message goes out as parts: a
// line of JSON naming the message, the part and the count, then a slice of
// the message's text as it is (escaping it inside JSON would double every
// quote and cost a walk over each character). A message that fits travels
// unchanged; a peer that knows only the overlay messages reads those as
// before and drops the parts, which are not JSON.

export const MESSAGE_PART_TYPE = 'overlay-message-part';
/** What every current browser's data channel takes in one message. */
export const DEFAULT_MESSAGE_BYTES = 64 * 1024;
/** Below this a part would carry almost no text. */
export const MIN_MESSAGE_BYTES = 1024;
/** What every part starts with, so a receiver tells parts from messages by a prefix. */
export const MESSAGE_PART_PREFIX = `{"type":"${MESSAGE_PART_TYPE}",`;

export interface MessagePartHeader {
  type: typeof MESSAGE_PART_TYPE;
  /** Names the message the part belongs to, unique per sender. */
  id: string;
  index: number;
  count: number;
}

const NON_ASCII = /[^\x00-\x7f]/;
const isHighSurrogate = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;
const isLowSurrogate = (unit: number) => unit >= 0xdc00 && unit <= 0xdfff;

/** UTF-8 size of well-formed text (JSON writes no lone surrogates). */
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

/** Where a slice from `start` of at most `budget` UTF-8 bytes ends; a surrogate pair is never cut. */
function sliceEnd(text: string, start: number, budget: number): number {
  const end = Math.min(text.length, start + budget);
  // Frames are almost all ASCII: one native scan answers for the whole slice.
  if (!NON_ASCII.test(text.slice(start, end))) return end;
  let used = 0;
  let i = start;
  while (i < text.length) {
    const unit = text.charCodeAt(i);
    const pair = isHighSurrogate(unit) && isLowSurrogate(text.charCodeAt(i + 1));
    const cost = unit < 0x80 ? 1 : unit < 0x800 ? 2 : pair ? 4 : 3;
    if (used + cost > budget) break;
    used += cost;
    i += pair ? 2 : 1;
  }
  return i;
}

export function partHeader(id: string, index: number, count: number): string {
  return `${MESSAGE_PART_PREFIX}"id":${JSON.stringify(id)},"index":${index},"count":${count}}\n`;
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
    // Every code unit takes at least one byte and at most three.
    if (text.length <= this.limit && (text.length * 3 <= this.limit || utf8Bytes(text) <= this.limit)) return [text];
    const id = `${this.prefix}${(this.nextId++).toString(36)}`;
    const widest = Number.MAX_SAFE_INTEGER;
    const budget = this.limit - utf8Bytes(partHeader(id, widest, widest));
    if (budget < 4) throw new RangeError('message part limit leaves no room for text');
    const slices: string[] = [];
    for (let start = 0; start < text.length; ) {
      const end = sliceEnd(text, start, budget);
      slices.push(text.slice(start, end));
      start = end;
    }
    return slices.map((slice, index) => partHeader(id, index, slices.length) + slice);
  }
}
