// The receiver's mirror of the publisher's page, fed with the publisher's own
// messages: frames repair everything, commits and erasures patch the page in
// place, and repeats, stale and misaddressed messages change nothing.
import { describe, expect, test } from 'vitest';
import type { PageRecord, StrokeRecord } from '../src/model/records';
import { EMPTY_LIVE_TRACKER, buildOverlayLiveDelta } from '../src/overlay/live-delta';
import { OverlayMirror, applyOverlayErase } from '../src/overlay/overlay-mirror';
import { PublisherMessages } from '../src/overlay/publisher-messages';
import { generatedPage, stroke } from './overlay-fixtures';

const ME = 'receiver-1';

function publisher(page: PageRecord = generatedPage(4)) {
  const out = new PublisherMessages('board');
  const frame = (fields: { activePage?: number; currentStroke?: StrokeRecord | null; scrollLogicalY?: number; scrollTop?: number } = {}) =>
    out.frame({
      receiverId: ME, activePage: 1, coordinateWidth: 1276, page, currentStroke: null, scrollTop: 0, scrollLogicalY: 40, ...fields,
    });
  return { out, page, frame };
}

/** What a view would show, and what decides how later messages apply. */
function state(mirror: OverlayMirror) {
  return {
    page: mirror.page, activePage: mirror.activePage, coordinateWidth: mirror.coordinateWidth,
    currentStroke: mirror.currentStroke, pendingCommits: mirror.pendingCommits, lastSequence: mirror.lastSequence,
  };
}

describe('frames', () => {
  test('a frame after live ink, commits and erasures gives the same mirror as the frame alone', () => {
    const { out, page, frame } = publisher();
    const patched = new OverlayMirror(ME);
    patched.apply(frame());
    const live = stroke('live', 200);
    patched.apply(out.live(page.id, buildOverlayLiveDelta(live, EMPTY_LIVE_TRACKER).payload, 50));
    const committed = stroke('c1', 400);
    for (const chunk of out.commitChunks(page.id, committed, 60)) patched.apply(chunk);
    patched.apply(out.commitChunks(page.id, stroke('half', 400), 60)[0]);
    patched.apply(out.erase(page.id, ['s0', 's2'], 70));
    page.strokes.push(stroke('other', 3));
    const last = frame({ currentStroke: stroke('next', 5), scrollLogicalY: 90 });
    patched.apply(last);

    const fresh = new OverlayMirror(ME);
    fresh.apply(last);
    expect(state(patched)).toEqual(state(fresh));
    expect(fresh.page?.strokes.map((s) => s.id)).toEqual(['s0', 's1', 's2', 's3', 'other']);
    expect(fresh.page?.imports).toEqual([]);
  });

  test.each([
    ['the first frame lays out', [], 1, true],
    ['the same page again keeps the layout', [1], 1, false],
    ['the same page at another index lays out', [1], 0, true],
    ['the same page with another height lays out', [1], 1, true],
  ])('%s', (name, before, index, layout) => {
    const { page, frame } = publisher();
    const mirror = new OverlayMirror(ME);
    for (const i of before) mirror.apply(frame({ activePage: i }));
    if (name.includes('height')) page.height += 100;
    expect(mirror.apply(frame({ activePage: index }))).toMatchObject({ type: 'frame', layout });
    expect(mirror.activePage).toBe(index);
  });

  test('a frame scrolls to scrollLogicalY, else to scrollTop pixels', () => {
    const { frame } = publisher();
    const mirror = new OverlayMirror(ME);
    expect(mirror.apply(frame({ scrollLogicalY: 12 }))).toMatchObject({ scroll: { logicalY: 12, top: null } });
    expect(mirror.apply(frame({ scrollLogicalY: NaN, scrollTop: 30 }))).toMatchObject({ scroll: { logicalY: null, top: 30 } });
  });
});

describe('commits', () => {
  test('a commit appends one stroke to the page in place and ends the live stroke of that id', () => {
    const { out, page, frame } = publisher();
    const mirror = new OverlayMirror(ME);
    mirror.apply(frame());
    const strokesBefore = mirror.page?.strokes;
    const firstBefore = strokesBefore?.[0];
    mirror.apply(out.live(page.id, buildOverlayLiveDelta(stroke('c1', 10), EMPTY_LIVE_TRACKER).payload, 0));
    const changes = out.commitChunks(page.id, stroke('c1', 400), 0).map((m) => mirror.apply(m));
    expect(changes.map((c) => (c.type === 'committed' ? c.stroke?.id ?? null : c.type))).toEqual([null, null, 'c1']);
    expect(changes[2]).toMatchObject({ liveDropped: true });
    expect(mirror.page?.strokes).toBe(strokesBefore);
    expect(mirror.page?.strokes[0]).toBe(firstBefore);
    expect(mirror.page?.strokes.at(-1)).toEqual(stroke('c1', 400));
    expect(mirror.currentStroke).toBeNull();
    expect(mirror.pendingCommits).toBe(0);
  });

  test.each([
    ['as sent: the first chunk is older than the second and is dropped', true],
    ['without sequences: the second chunk is held back for want of the first', false],
  ])('chunk 2 before chunk 1, %s; the next frame brings the stroke', (_name, sequenced) => {
    const { out, page, frame } = publisher();
    const mirror = new OverlayMirror(ME);
    mirror.apply(frame());
    const chunks = out.commitChunks(page.id, stroke('c1', 400), 0);
    if (!sequenced) for (const chunk of chunks) chunk.payload.sequence = 0;
    const changes = [chunks[1], chunks[0], chunks[2]].map((m) => mirror.apply(m));
    expect(changes.map((c) => c.type)).toEqual(sequenced ? ['committed', 'ignored', 'committed'] : ['committed', 'committed', 'committed']);
    expect(changes.every((c) => c.type !== 'committed' || c.stroke === null)).toBe(true);
    expect(mirror.page?.strokes.map((s) => s.id)).not.toContain('c1');
    page.strokes.push(stroke('c1', 400));
    mirror.apply(frame());
    expect(mirror.page?.strokes.at(-1)).toEqual(stroke('c1', 400));
    expect(mirror.pendingCommits).toBe(0);
  });

  test('the same stroke by chunks, by a repeated final chunk and as a whole commit is added once', () => {
    const { out, page, frame } = publisher();
    const mirror = new OverlayMirror(ME);
    mirror.apply(frame());
    const chunks = out.commitChunks(page.id, stroke('c1', 50), 0);
    mirror.apply(chunks[0]);
    mirror.apply({ ...chunks[0], payload: { ...chunks[0].payload, sequence: 0 } });
    mirror.apply({ type: 'overlay-commit', sourceId: 'board', payload: { pageId: page.id, stroke: stroke('c1', 50) } });
    expect(mirror.page?.strokes.filter((s) => s.id === 'c1')).toHaveLength(1);
  });
});

describe('erasures, live ink and scrolling', () => {
  test('an erase removes the strokes and the live stroke among them', () => {
    const { out, page, frame } = publisher();
    const mirror = new OverlayMirror(ME);
    mirror.apply(frame({ currentStroke: stroke('s9', 2) }));
    mirror.apply(out.live(page.id, buildOverlayLiveDelta(stroke('s9', 4), EMPTY_LIVE_TRACKER).payload, 0));
    const change = mirror.apply(out.erase(page.id, ['s1', 's9', 'missing'], 5));
    expect(change).toEqual({ type: 'erased', strokeIds: ['s1', 's9', 'missing'], liveDropped: true, scroll: { logicalY: 5, top: null } });
    expect(mirror.page?.strokes.map((s) => s.id)).toEqual(['s0', 's2', 's3']);
    expect(mirror.currentStroke).toBeNull();
    expect(applyOverlayErase(page.strokes, []).length).toBe(4);
  });

  test('live deltas grow the stroke in progress; scroll messages only scroll', () => {
    const { out, page, frame } = publisher();
    const mirror = new OverlayMirror(ME);
    mirror.apply(frame());
    const live = stroke('a', 3);
    let tracker = EMPTY_LIVE_TRACKER;
    for (const count of [3, 8]) {
      live.points = stroke('a', count).points;
      const built = buildOverlayLiveDelta(live, tracker);
      tracker = built.tracker;
      mirror.apply(out.live(page.id, built.payload, 1));
    }
    expect(mirror.currentStroke).toEqual(stroke('a', 8));
    expect(mirror.apply(out.scroll(page.id, 77))).toEqual({ type: 'scrolled', scroll: { logicalY: 77, top: null } });
  });
});

describe('what the mirror ignores', () => {
  const { out, page, frame } = publisher();
  const relayFrame = (receiverId: string) => {
    const f = frame();
    return { ...f, sourceId: 'site-relay', payload: { ...f.payload, receiverId } };
  };
  test.each<[string, () => unknown, boolean?]>([
    ['no message', () => null],
    ['its own message', () => ({ ...out.scroll(page.id, 1), sourceId: ME })],
    ['a relay frame while the peer link is up', () => relayFrame(ME), true],
    ['a relay frame for another receiver', () => relayFrame('someone-else')],
    ['another page', () => out.scroll('other-page', 1)],
    ['an empty erase', () => ({ type: 'overlay-erase', sourceId: 'board', payload: { pageId: page.id, strokeIds: [] } })],
    ['a chunk without a stroke id', () => ({ type: 'overlay-commit-chunk', sourceId: 'board', payload: { pageId: page.id, strokeMeta: {} } })],
    ['a frame without a page', () => ({ type: 'overlay-frame', sourceId: 'board', payload: {} })],
    ['a publisher claim', () => out.claim()],
  ])('%s', (_name, make, peerLinkConnected = false) => {
    const mirror = new OverlayMirror(ME);
    mirror.apply(frame());
    const before = structuredClone(state(mirror));
    expect(mirror.apply(make(), peerLinkConnected)).toEqual({ type: 'ignored' });
    expect(state(mirror)).toEqual({ ...before, lastSequence: mirror.lastSequence });
  });

  test('a relay frame for this receiver applies when the peer link is down', () => {
    const mirror = new OverlayMirror(ME);
    expect(mirror.apply(relayFrame(ME))).toMatchObject({ type: 'frame' });
  });

  test('a repeated or older sequence is dropped, sequence 0 always applies, a new link starts afresh', () => {
    const mirror = new OverlayMirror(ME);
    const first = frame();
    const second = out.scroll(page.id, 3);
    expect(mirror.apply(first).type).toBe('frame');
    expect(mirror.apply(second).type).toBe('scrolled');
    expect(mirror.apply(second).type).toBe('ignored');
    expect(mirror.apply(first).type).toBe('ignored');
    expect(mirror.apply({ ...first, payload: { ...first.payload, sequence: 0 } }).type).toBe('frame');
    expect(mirror.lastSequence).toBe(second.payload.sequence);
    mirror.resetForNewLink();
    expect(mirror.apply(second).type).toBe('scrolled');
  });
});
