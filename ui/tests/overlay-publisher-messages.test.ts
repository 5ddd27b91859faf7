// The publisher's messages: field order and sequence as peers read them, and
// a frame's text written from cached stroke JSON equal to JSON.stringify.
import { describe, expect, test } from 'vitest';
import { FrameTextWriter } from '../src/overlay/frame-text';
import { EMPTY_LIVE_TRACKER, buildOverlayLiveDelta } from '../src/overlay/live-delta';
import { PublisherMessages } from '../src/overlay/publisher-messages';
import type { FrameSource } from '../src/overlay/frame';
import { generatedPage, sample, stroke } from './overlay-fixtures';

function frameSource(fields: Partial<FrameSource> = {}): FrameSource {
  return {
    receiverId: 'rx', activePage: 2, coordinateWidth: 1276, page: generatedPage(50),
    currentStroke: stroke('live', 3), scrollTop: -0, scrollLogicalY: NaN, ...fields,
  };
}

describe('message shapes', () => {
  test('every message takes the next sequence, chunks and claims included, first one 1', () => {
    const out = new PublisherMessages('me');
    const sequences = [
      out.scroll('p', 10),
      ...out.commitChunks('p', stroke('a', 400), 5),
      out.live('p', { currentStroke: null }, 5),
      out.erase('p', ['a'], 5),
      out.frame(frameSource()),
    ].map((m) => m?.payload.sequence);
    expect(sequences).toEqual([1, 2, 3, 4, 5, 6, 7]);
    expect(out.claim()).toEqual({ type: 'overlay-publisher-claim', sourceId: 'me' });
    expect(out.scroll('p', 0).payload.sequence).toBe(9);
  });

  test.each([
    ['scroll', (o: PublisherMessages) => o.scroll('p', 12.5), 'overlay-scroll', ['sequence', 'pageId', 'scrollLogicalY']],
    ['live end', (o: PublisherMessages) => o.live('p', { currentStroke: null }, 3), 'overlay-live', ['sequence', 'pageId', 'currentStroke', 'scrollLogicalY']],
    ['live samples', (o: PublisherMessages) => o.live('p', buildOverlayLiveDelta(stroke('a', 2), EMPTY_LIVE_TRACKER).payload, 3), 'overlay-live',
      ['sequence', 'pageId', 'strokeMeta', 'points', 'replace', 'scrollLogicalY']],
    ['commit chunk', (o: PublisherMessages) => o.commitChunks('p', stroke('a', 2), 3)[0], 'overlay-commit-chunk',
      ['sequence', 'pageId', 'strokeMeta', 'points', 'offset', 'totalPoints', 'final', 'scrollLogicalY']],
    ['erase', (o: PublisherMessages) => o.erase('p', ['a', 'b'], 3), 'overlay-erase', ['sequence', 'pageId', 'strokeIds', 'scrollLogicalY']],
    ['frame', (o: PublisherMessages) => o.frame(frameSource()), 'overlay-frame',
      ['sequence', 'receiverId', 'activePage', 'coordinateWidth', 'page', 'currentStroke', 'scrollTop', 'scrollLogicalY']],
  ])('%s: type, source and payload fields in order', (_name, make, type, fields) => {
    const message = make(new PublisherMessages('src-1'));
    expect(message && Object.keys(message)).toEqual(['type', 'sourceId', 'payload']);
    expect(message).toMatchObject({ type, sourceId: 'src-1' });
    expect(Object.keys(message?.payload ?? {})).toEqual(fields);
  });

  test('no erase message for an empty list', () => {
    expect(new PublisherMessages('me').erase('p', [], 0)).toBeNull();
  });

  test('a frame copies the page without imports, the shapes and the stroke in progress', () => {
    const source = frameSource();
    const { payload } = new PublisherMessages('me').frame(source);
    expect(payload.page).toEqual({ ...source.page, imports: [] });
    expect(source.page.imports).toHaveLength(1);
    expect(payload.page.strokes).not.toBe(source.page.strokes);
    expect(payload.page.shapes[0]).not.toBe(source.page.shapes[0]);
    source.currentStroke?.points.push(sample(3));
    expect(payload.currentStroke?.points).toHaveLength(3);
    expect(new PublisherMessages('me').frame(frameSource({ currentStroke: undefined })).payload.currentStroke).toBeNull();
  });
});

describe('frame text', () => {
  test('equals JSON.stringify of the frame, again after strokes are added and removed', () => {
    const writer = new FrameTextWriter();
    const out = new PublisherMessages('me');
    const page = generatedPage(300);
    page.strokes.push(null as never);
    const first = out.frame(frameSource({ page }));
    expect(writer.text(first)).toBe(JSON.stringify(first));
    expect(JSON.parse(writer.text(first)).payload.page.strokes[0].points[0]).toMatchObject({ x: 0, y: null, pressure: null, extra: [1, null, 0] });

    page.strokes.splice(5, 10);
    page.strokes.push(stroke('late', 4, { unknown: { deep: [-0, NaN] } }));
    page.pageNote = 'changed';
    const second = out.frame(frameSource({ page, activePage: 0, currentStroke: null }));
    expect(writer.text(second)).toBe(JSON.stringify(second));
  });

  test('a stroke serialised once is not serialised again', () => {
    const writer = new FrameTextWriter();
    const page = generatedPage(3);
    const out = new PublisherMessages('me');
    writer.text(out.frame(frameSource({ page })));
    let reads = 0;
    Object.defineProperty(page.strokes[1], 'watched', { enumerable: true, get: () => ++reads });
    writer.text(out.frame(frameSource({ page })));
    expect(reads).toBe(0);
  });
});
