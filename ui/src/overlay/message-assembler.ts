// Turns what arrives on a peer data channel back into messages: whole
// messages pass through, parts are held until their message is complete.
// Parts of several messages may interleave. What is held is bounded in
// messages, age and bytes, so a sender that stops halfway (or a peer that
// sends garbage) cannot make the receiver grow.
import { isRecord } from '../model/values';
import { MESSAGE_PART_PREFIX } from './message-parts';

export interface AssemblerLimits {
  /** Incomplete messages held at once; the oldest goes first. */
  maxMessages: number;
  /** An incomplete message older than this (ms) is dropped. */
  maxAgeMs: number;
  /** Bytes of text held in parts, two per code unit (the most a string of the page takes). */
  maxBytes: number;
}

export const DEFAULT_ASSEMBLER_LIMITS: AssemblerLimits = { maxMessages: 8, maxAgeMs: 15_000, maxBytes: 256 * 1024 * 1024 };

const MAX_ID_LENGTH = 128;

interface Pending {
  readonly count: number;
  readonly startedAt: number;
  readonly parts: (string | undefined)[];
  received: number;
  bytes: number;
}

interface Part {
  id: string;
  index: number;
  count: number;
  data: string;
}

/** A part's header line and its slice, or null when the header is not one. */
function readPart(text: string): Part | null {
  const lineEnd = text.indexOf('\n');
  const header = lineEnd < 0 ? undefined : parse(text.slice(0, lineEnd));
  if (!isRecord(header)) return null;
  const { id, index, count } = header;
  const valid =
    typeof id === 'string' && id.length > 0 && id.length <= MAX_ID_LENGTH &&
    typeof count === 'number' && Number.isInteger(count) && count >= 1 &&
    typeof index === 'number' && Number.isInteger(index) && index >= 0 && index < count;
  return valid ? { id, index, count, data: text.slice(lineEnd + 1) } : null;
}

export class MessageAssembler {
  private readonly pending = new Map<string, Pending>();
  /** Ids of messages given up on, so their late parts are not held again. */
  private readonly abandoned: string[] = [];
  private held = 0;
  private readonly limits: AssemblerLimits;

  constructor(limits: Partial<AssemblerLimits> = {}, private readonly now: () => number = Date.now) {
    this.limits = { ...DEFAULT_ASSEMBLER_LIMITS, ...limits };
  }

  /** Bytes of text held in incomplete messages. */
  get heldBytes(): number {
    return this.held;
  }

  get heldMessages(): number {
    return this.pending.size;
  }

  /** The message a text completes, or undefined (not JSON, a bad part, a message still incomplete). */
  receive(text: string): unknown {
    if (!text.startsWith(MESSAGE_PART_PREFIX)) return parse(text);
    const value = readPart(text);
    if (!value || this.abandoned.includes(value.id)) return undefined;
    const now = this.now();
    this.dropOlderThan(now - this.limits.maxAgeMs);
    let entry = this.pending.get(value.id);
    if (entry && entry.count !== value.count) {
      this.drop(value.id);
      return undefined;
    }
    if (!entry) {
      entry = { count: value.count, startedAt: now, parts: new Array<string | undefined>(value.count), received: 0, bytes: 0 };
      this.pending.set(value.id, entry);
    }
    if (entry.parts[value.index] !== undefined) return undefined;
    entry.parts[value.index] = value.data;
    entry.received += 1;
    entry.bytes += value.data.length * 2;
    this.held += value.data.length * 2;
    if (entry.received === entry.count) {
      this.forget(value.id, entry);
      return parse(entry.parts.join(''));
    }
    this.keepWithinBounds();
    return undefined;
  }

  private keepWithinBounds(): void {
    while (this.pending.size > this.limits.maxMessages || this.held > this.limits.maxBytes) {
      const oldest = this.pending.keys().next();
      if (oldest.done) return;
      this.drop(oldest.value);
    }
  }

  private dropOlderThan(time: number): void {
    // Messages are held in the order they started, so the old ones come first.
    for (const [id, entry] of this.pending) {
      if (entry.startedAt >= time) return;
      this.drop(id);
    }
  }

  private drop(id: string): void {
    const entry = this.pending.get(id);
    if (!entry) return;
    this.forget(id, entry);
    this.abandoned.push(id);
    if (this.abandoned.length > this.limits.maxMessages * 4) this.abandoned.shift();
  }

  private forget(id: string, entry: Pending): void {
    this.pending.delete(id);
    this.held -= entry.bytes;
  }
}

function parse(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch (_error) {
    return undefined;
  }
}
