// Channel and session ids: what a link or storage may hold, and new ids from
// the random source.
import { describe, expect, test } from 'vitest';
import {
  createOverlaySessionId,
  getPersistentOverlayChannelId,
  isOverlayChannelId,
  resolveOverlayChannelId,
  type RandomBytes,
} from '../src/overlay/identifiers';

const bytes = (count: number, fill = 0xab): RandomBytes => () => new Uint8Array(count).fill(fill);
const counting: RandomBytes = (count) => Uint8Array.from({ length: count }, (_, i) => i * 17);
/** What the relay accepts as a channel id. */
const RELAY_CHANNEL = /^[0-9a-fA-F]{16,64}$/;

describe('channel ids', () => {
  test.each([
    ['0123456789abcdef0123456789abcdef', true],
    ['  0123456789ABCDEF0123456789abcdef\n', true],
    ['0123456789abcdef0123456789abcde', false],
    ['0123456789abcdef0123456789abcdef0', false],
    ['0123456789abcdef0123456789abcdeg', false],
    ['', false],
    [null, false],
    [undefined, false],
  ])('isOverlayChannelId(%j) is %s', (value, expected) => {
    expect(isOverlayChannelId(value)).toBe(expected);
  });

  test('a stored id is kept, trimmed and lower-cased, without touching the random source', () => {
    const never: RandomBytes = () => {
      throw new Error('not to be called');
    };
    expect(resolveOverlayChannelId(' ABCDEF0123456789ABCDEF0123456789 ', never)).toBe('abcdef0123456789abcdef0123456789');
  });

  test('anything else gets 16 random bytes as lower-case hex, which the relay accepts', () => {
    const id = resolveOverlayChannelId('not-an-id', counting);
    expect(id).toBe('00112233445566778899aabbccddeeff');
    expect(id).toMatch(RELAY_CHANNEL);
    expect(isOverlayChannelId(id)).toBe(true);
    expect(isOverlayChannelId(resolveOverlayChannelId(undefined))).toBe(true);
    expect(resolveOverlayChannelId('')).not.toBe(resolveOverlayChannelId(''));
  });

  test.each<[string, RandomBytes]>([
    ['no bytes', () => null],
    ['too few bytes', bytes(15)],
    ['too many bytes', bytes(17)],
    ['a failing source', () => {
      throw new Error('no entropy');
    }],
  ])('%s fails with the Chinese message', (_name, random) => {
    expect(() => resolveOverlayChannelId('', random)).toThrow('直播叠加频道生成失败');
  });
});

describe('the stored channel id', () => {
  const KEY = 'quillex-live-overlay-channel-v1';
  const memory = (initial: Record<string, string> = {}) => {
    const items = new Map(Object.entries(initial));
    return { items, getItem: (k: string) => items.get(k) ?? null, setItem: (k: string, v: string) => void items.set(k, v) };
  };

  test.each([
    ['a stored id is kept and written back lower-cased', { [KEY]: 'ABCDEF0123456789ABCDEF0123456789' }, 'abcdef0123456789abcdef0123456789'],
    ['nothing stored: a new id is stored', {}, '00112233445566778899aabbccddeeff'],
    ['a broken stored value is replaced', { [KEY]: 'xyz' }, '00112233445566778899aabbccddeeff'],
  ])('%s', (_name, initial, expected) => {
    const storage = memory(initial);
    expect(getPersistentOverlayChannelId(storage, counting)).toBe(expected);
    expect(storage.items.get(KEY)).toBe(expected);
  });

  test('storage that throws reads as empty and its write failure is ignored', () => {
    const failing = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('quota'); } };
    expect(getPersistentOverlayChannelId(failing, counting)).toBe('00112233445566778899aabbccddeeff');
    expect(getPersistentOverlayChannelId(null, bytes(16, 1))).toBe('01'.repeat(16));
  });
});

describe('session ids', () => {
  test('12 random bytes as 24 lower-case hex digits', () => {
    expect(createOverlaySessionId(bytes(12, 0xf))).toBe('0f'.repeat(12));
    expect(createOverlaySessionId()).toMatch(/^[0-9a-f]{24}$/);
  });

  test.each<RandomBytes>([() => undefined, bytes(11), bytes(16)])('a wrong count fails (%#)', (random) => {
    expect(() => createOverlaySessionId(random)).toThrow('直播叠加会话生成失败');
  });
});
