// The relay client against the real quillex-server on loopback: the six
// requests as the board and the overlay view make them, and the addresses.
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { INVALID_OVERLAY_API_PATH, RelayClient, resolveOverlayApiUrl } from '../src/overlay/relay-client';
import { serverBuilt, startRelayServer, type RelayServer } from '../e2e/relay-server';
const CHANNEL = '0123456789abcdef0123456789abcdef';

describe('relay addresses', () => {
  test.each([
    ['/api/overlay/frame?channel=x', 'http://127.0.0.1:47321', 'http://127.0.0.1:47321/api/overlay/frame?channel=x'],
    ['/api/overlay/presence', 'http://127.0.0.1:47321/', 'http://127.0.0.1:47321/api/overlay/presence'],
    ['/api/overlay/signal', '', '/api/overlay/signal'],
  ])('%s from %s', (path, origin, url) => {
    expect(resolveOverlayApiUrl(path, origin)).toBe(url);
  });

  test.each(['/api/other', 'api/overlay/frame', '/API/overlay/frame'])('%s is refused', (path) => {
    expect(() => resolveOverlayApiUrl(path, '')).toThrow(INVALID_OVERLAY_API_PATH);
  });
});

// Inside `make test` the server has been built: a missing program fails the test instead of skipping it.
const REQUIRED = process.env.QUILLEX_REQUIRE_HOST === '1';

describe.skipIf(!serverBuilt() && !REQUIRED)('the relay client with quillex-server', () => {
  let server: RelayServer | undefined;
  let origin = '';
  const sent: RequestInit[] = [];
  // Node's fetch has no page cache and no keep-alive beyond the page: the client's wishes are noted, then left out.
  const client = () =>
    new RelayClient(
      () => origin,
      (input, init = {}) => {
        sent.push(init);
        const rest: RequestInit = { ...init };
        delete rest.cache;
        delete rest.keepalive;
        return fetch(input, rest);
      },
    );

  beforeAll(async () => {
    server = await startRelayServer({ assets: false });
    origin = server.origin;
  });
  afterAll(() => server?.stop());

  test('presence, frames and signals travel between a board and its overlay view', async () => {
    const board = client();
    const overlay = client();
    expect(await board.readPresence(CHANNEL)).toEqual({ active: false, receiverId: '' });
    await overlay.postPresence(CHANNEL, 'overlay-1');
    expect(await board.readPresence(CHANNEL)).toEqual({ active: true, receiverId: 'overlay-1' });

    expect(await overlay.readFrame(CHANNEL, 0)).toBeNull();
    expect(await board.postFrame(CHANNEL, { page: { strokes: [] }, scrollLogicalY: 12 })).toBe(true);
    const frame = await overlay.readFrame(CHANNEL, 0);
    expect(frame?.payload).toEqual({ page: { strokes: [] }, scrollLogicalY: 12 });
    expect(await overlay.readFrame(CHANNEL, frame!.revision)).toBeNull();
    await board.postFrame(CHANNEL, { page: { strokes: [1] } });
    expect((await overlay.readFrame(CHANNEL, frame!.revision))!.revision).toBeGreaterThan(frame!.revision);

    expect(await overlay.readSignal(CHANNEL, 'offer')).toBeNull();
    expect(await board.postSignal(CHANNEL, 'offer', 'session-1', { type: 'offer', sdp: 'v=0' })).toBe(true);
    expect(await overlay.readSignal(CHANNEL, 'offer')).toEqual({ sessionId: 'session-1', description: { type: 'offer', sdp: 'v=0' } });
    expect(await board.readSignal(CHANNEL, 'answer')).toBeNull();

    // Heartbeats go out even as the page leaves; polls never come from a cache.
    expect(sent.some((init) => init.method === 'POST' && init.keepalive)).toBe(true);
    expect(sent.filter((init) => !init.method).every((init) => init.cache === 'no-store')).toBe(true);
  });

  test('a channel the relay refuses reads as nothing and a refused post as not taken', async () => {
    const board = client();
    expect(await board.readPresence('not a channel')).toBeNull();
    expect(await board.readFrame('not a channel', 0)).toBeNull();
    expect(await board.postFrame('not a channel', {})).toBe(false);
  });
});
