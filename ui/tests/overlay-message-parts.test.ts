// Messages over a data channel with a size limit: split into parts that each
// fit, reassembled in any order, with what the receiver holds bounded.
import { describe, expect, test } from 'vitest';
import { MessageAssembler } from '../src/overlay/message-assembler';
import { MessageSplitter, partHeader, utf8Bytes } from '../src/overlay/message-parts';

const LIMIT = 2048;
const bytes = (text: string) => Buffer.byteLength(text, 'utf8');
const message = (body: string) => JSON.stringify({ type: 'overlay-frame', sourceId: 's', payload: { sequence: 1, body } });

function deliver(assembler: MessageAssembler, texts: string[]): unknown[] {
  return texts.map((t) => assembler.receive(t)).filter((m) => m !== undefined);
}

describe('splitting', () => {
  test.each([
    ['plain ASCII', 'abcdefgh'.repeat(2000)],
    ['quotes, backslashes and control characters', '"\\\u0001\n'.repeat(3000)],
    ['Chinese (three bytes each)', '直播叠加'.repeat(1500)],
    ['mostly ASCII with one Chinese character per part', `${'a'.repeat(1990)}直`.repeat(8)],
    ['emoji pairs, never cut in half', '✍️🖊'.repeat(2000)],
    ['two-byte letters', 'é'.repeat(5000)],
  ])('%s: every part fits and the message comes back whole', (_name, body) => {
    const text = message(body);
    const texts = new MessageSplitter(LIMIT, 'm').split(text);
    expect(texts.length).toBeGreaterThan(1);
    for (const part of texts) expect(bytes(part)).toBeLessThanOrEqual(LIMIT);
    for (const part of texts.slice(0, -1)) expect(bytes(part)).toBeGreaterThan(LIMIT - 64);
    const received = deliver(new MessageAssembler(), texts);
    expect(received).toEqual([JSON.parse(text)]);
  });

  test('a message that fits travels as its own text', () => {
    const text = message('直'.repeat(600));
    expect(bytes(text)).toBeLessThanOrEqual(LIMIT);
    expect(new MessageSplitter(LIMIT).split(text)).toEqual([text]);
    expect(new MessageAssembler().receive(text)).toEqual(JSON.parse(text));
    expect(utf8Bytes(text)).toBe(bytes(text));
  });

  test('a part is a header line and a slice of the text, which a plain peer cannot parse and drops', () => {
    const text = message('a'.repeat(5000));
    const parts = new MessageSplitter(LIMIT, 'x-').split(text);
    const header = parts[1].slice(0, parts[1].indexOf('\n'));
    expect(JSON.parse(header)).toEqual({ type: 'overlay-message-part', id: 'x-0', index: 1, count: 3 });
    expect(parts.map((part) => part.slice(part.indexOf('\n') + 1)).join('')).toBe(text);
    for (const part of parts) expect(() => JSON.parse(part)).toThrow();
  });

  test('limits below the floor are raised to it', () => {
    expect(new MessageSplitter(10).limit).toBe(1024);
    expect(new MessageSplitter(NaN).limit).toBe(64 * 1024);
  });
});

describe('reassembling', () => {
  const splitter = new MessageSplitter(LIMIT, 'p');
  const a = message('a'.repeat(6000));
  const b = message('b'.repeat(6000));

  test('parts of two messages interleaved and out of order, with repeats', () => {
    const pa = splitter.split(a);
    const pb = splitter.split(b);
    const stream = [pb[2], pa[1], pb[0], pa[0], pa[1], pb[1], pa[3], pb[3], pa[2]];
    expect(deliver(new MessageAssembler(), stream)).toEqual([JSON.parse(b), JSON.parse(a)]);
  });

  test.each([
    ['not JSON', '{"type":'],
    ['index out of range', `${partHeader('i', 2, 2)}abc`],
    ['a fractional count', `${partHeader('i', 0, 1.5)}abc`],
    ['no header line', partHeader('i', 0, 2).trimEnd()],
    ['a broken header', '{"type":"overlay-message-part","id":\n{}'],
    ['empty id', `${partHeader('', 0, 2)}abc`],
    ['a whole text that is not JSON', `${partHeader('i', 0, 1)}{`],
  ])('%s gives nothing and holds nothing', (_name, text) => {
    const assembler = new MessageAssembler();
    expect(assembler.receive(text)).toBeUndefined();
    expect(assembler.heldMessages).toBe(0);
  });

  test('a part that disagrees on the count drops its message', () => {
    const assembler = new MessageAssembler();
    const parts = splitter.split(a);
    assembler.receive(parts[0]);
    const { id } = JSON.parse(parts[0].slice(0, parts[0].indexOf('\n'))) as { id: string };
    const forged = partHeader(id, 1, 9) + parts[1].slice(parts[1].indexOf('\n') + 1);
    expect(assembler.receive(forged)).toBeUndefined();
    expect(deliver(assembler, parts.slice(1))).toEqual([]);
    expect(assembler.heldBytes).toBe(0);
  });

  test.each([
    ['too many messages', { maxMessages: 2 }, 0],
    ['too old', { maxAgeMs: 1000 }, 1001],
    ['too many bytes', { maxBytes: 13_000 }, 0],
  ])('an incomplete message is dropped when %s, and its late parts are not held', (_name, limits, wait) => {
    let time = 0;
    const assembler = new MessageAssembler(limits, () => time);
    const texts = [a, b, message('c'.repeat(6000))].map((t) => splitter.split(t));
    deliver(assembler, texts[0].slice(0, 2));
    time += wait;
    assembler.receive(texts[1][0]);
    assembler.receive(texts[2][0]);
    expect(deliver(assembler, texts[0].slice(2))).toEqual([]);
    expect(assembler.heldMessages).toBe(2);
    expect(deliver(assembler, texts[2].slice(1))).toEqual([JSON.parse(message('c'.repeat(6000)))]);
  });

  test('what is held never passes the byte bound', () => {
    const assembler = new MessageAssembler({ maxBytes: 20_000, maxMessages: 100 });
    const all = Array.from({ length: 12 }, (_, i) => splitter.split(message(String(i).repeat(9000))));
    let most = 0;
    for (let round = 0; round < 3; round++) {
      for (const parts of all) {
        assembler.receive(parts[round]);
        most = Math.max(most, assembler.heldBytes);
      }
    }
    expect(most).toBeGreaterThan(10_000);
    expect(most).toBeLessThanOrEqual(20_000);
  });
});
