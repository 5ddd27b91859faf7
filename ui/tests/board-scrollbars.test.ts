// Where the board's scroll-bar thumb sits, and how far a thumb drag scrolls.
import { describe, expect, test } from 'vitest';
import { scrollForThumb, thumbPlacement } from '../src/shell/board-scrollbars';

describe('thumb placement', () => {
  test.each([
    ['nothing to scroll', { size: 800, client: 800, position: 0 }, 600, null],
    ['at the top', { size: 2400, client: 800, position: 0 }, 600, { offset: 0, length: 200 }],
    ['half way', { size: 2400, client: 800, position: 800 }, 600, { offset: 200, length: 200 }],
    ['at the end', { size: 2400, client: 800, position: 1600 }, 600, { offset: 400, length: 200 }],
    ['past the end (an overscroll) stays on the track', { size: 2400, client: 800, position: 9999 }, 600, { offset: 400, length: 200 }],
    ['a very long page keeps a thumb one can hit', { size: 90000, client: 800, position: 0 }, 600, { offset: 0, length: 36 }],
  ])('%s', (_name, view, track, expected) => {
    expect(thumbPlacement(view, track)).toEqual(expected);
  });
});

describe('thumb drag', () => {
  test('moving the thumb along its free track covers the whole scroll range', () => {
    const view = { size: 2400, client: 800, position: 0 };
    expect(scrollForThumb(view, 600, 400)).toBe(1600);
    expect(scrollForThumb(view, 600, -100)).toBe(-400);
  });

  test('a page that does not scroll does not move', () => {
    expect(scrollForThumb({ size: 800, client: 800, position: 0 }, 600, 300)).toBe(0);
  });
});
