import { describe, expect, test } from 'vitest';
import { PNG } from 'pngjs';
import { readImageHeaderSize } from '../src/import/image-header';

const u16le = (n: number) => [n & 0xff, n >> 8];
const u16be = (n: number) => [n >> 8, n & 0xff];
const u24le = (n: number) => [n & 0xff, (n >> 8) & 0xff, n >> 16];
const u32le = (n: number) => [...u16le(n & 0xffff), ...u16le(n >>> 16)];
const text = (s: string) => [...Buffer.from(s, 'ascii')];

const png = (w: number, h: number) => new Uint8Array(PNG.sync.write(new PNG({ width: w, height: h })));
const gif = (w: number, h: number) => new Uint8Array([...text('GIF89a'), ...u16le(w), ...u16le(h), 0, 0, 0]);
const bmp = (w: number, h: number) => new Uint8Array([...text('BM'), ...new Array(16).fill(0), ...u32le(w), ...u32le(-h >>> 0), 1, 0]);
const webpX = (w: number, h: number) =>
  new Uint8Array([...text('RIFF'), 0, 0, 0, 0, ...text('WEBPVP8X'), 10, 0, 0, 0, 0, 0, 0, 0, ...u24le(w - 1), ...u24le(h - 1), 0, 0]);
// A JPEG with an APP0 segment before its baseline frame header, as cameras write them.
const jpeg = (w: number, h: number, frame = 0xc0) =>
  new Uint8Array([0xff, 0xd8, 0xff, 0xe0, ...u16be(16), ...new Array(14).fill(0), 0xff, frame, ...u16be(17), 8, ...u16be(h), ...u16be(w), 3, ...new Array(12).fill(0)]);

describe('picture header sizes', () => {
  test.each([
    ['PNG', png(321, 123), { width: 321, height: 123 }],
    ['GIF', gif(640, 480), { width: 640, height: 480 }],
    ['BMP stored top-down', bmp(800, 600), { width: 800, height: 600 }],
    ['WebP extended', webpX(30000, 20000), { width: 30000, height: 20000 }],
    ['JPEG baseline after APP0', jpeg(4032, 3024), { width: 4032, height: 3024 }],
    ['JPEG progressive', jpeg(30000, 30000, 0xc2), { width: 30000, height: 30000 }],
  ])('%s', (_kind, bytes, size) => {
    expect(readImageHeaderSize(bytes)).toEqual(size);
  });

  test.each([
    ['no bytes', new Uint8Array(0)],
    ['text', new Uint8Array(text('this is not a picture at all'))],
    ['a PNG cut inside its header', png(10, 10).subarray(0, 20)],
    ['a JPEG cut before its frame header', jpeg(10, 10).subarray(0, 12)],
    // DHT (0xC4) sits in the frame-marker range but carries no size.
    ['a JPEG whose only 0xC_ segment is a Huffman table', jpeg(10, 10, 0xc4)],
  ])('%s has no size', (_kind, bytes) => {
    expect(readImageHeaderSize(bytes)).toBeNull();
  });
});
