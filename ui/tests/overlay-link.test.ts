import { describe, expect, test } from 'vitest';
import { buildOverlayUrl, isOverlayHintSnoozed, persistOverlayHintChoice } from '../src/overlay/overlay-link';
import {
  getOverlayRetryDelay, isOverlayButtonActive, overlayButtonLabels, shouldDeactivateOverlayPublisher, statusAfterStop,
} from '../src/overlay/overlay-status';

const CHANNEL = '0123456789abcdef0123456789abcdef';
const ASSET_HOST = 'app.quillex.local';

describe('buildOverlayUrl', () => {
  test.each([
    // The host's own page: the link starts from the public origin with only the mode and the channel.
    ['quillex://app.quillex.local/index.html?view=x', 'http://127.0.0.1:47321', `http://127.0.0.1:47321/?mode=overlay&channel=${CHANNEL}`],
    // A web page keeps its path and other parameters but drops view, handoff and wechat.
    ['https://board.example.com/app/?lang=zh&view=1&handoff=2&wechat=3#top', 'https://unused.example',
      `https://board.example.com/app/?lang=zh&mode=overlay&channel=${CHANNEL}#top`],
    ['https://board.example.com/?mode=board&channel=old', 'https://unused.example', `https://board.example.com/?mode=overlay&channel=${CHANNEL}`],
  ])('%s', (address, publicOrigin, link) => {
    expect(buildOverlayUrl(address, CHANNEL, ASSET_HOST, publicOrigin)).toBe(link);
  });
});

describe('the dialog snooze', () => {
  const store = () => {
    const values = new Map<string, string>();
    return { getItem: (key: string) => values.get(key) ?? null, setItem: (key: string, value: string) => void values.set(key, value) };
  };

  test('a checked box keeps the dialog away for seven days, an unchecked one changes nothing', () => {
    const storage = store();
    persistOverlayHintChoice(storage, false, 1000);
    expect(isOverlayHintSnoozed(storage, 1000)).toBe(false);
    persistOverlayHintChoice(storage, true, 1000);
    expect(isOverlayHintSnoozed(storage, 1000 + 7 * 24 * 3600 * 1000 - 1)).toBe(true);
    expect(isOverlayHintSnoozed(storage, 1000 + 7 * 24 * 3600 * 1000)).toBe(false);
  });

  test('a storage that throws reads as not snoozed and drops the choice', () => {
    const broken = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('denied'); } };
    expect(() => persistOverlayHintChoice(broken, true)).not.toThrow();
    expect(isOverlayHintSnoozed(broken)).toBe(false);
  });
});

describe('publishing rules', () => {
  test.each([
    // now, started at, last seen, stop?
    [60_000, 0, 0, false],
    [60_001, 0, 0, true],
    [100_000, 0, 85_000, false],
    [100_001, 0, 85_000, true],
  ])('at %i ms, started %i, receiver last seen %i: stop %s', (now, startedAt, lastReceiverSeenAt, stop) => {
    expect(shouldDeactivateOverlayPublisher({ now, startedAt, lastReceiverSeenAt })).toBe(stop);
  });

  test('three retries 700, 1500 and 3000 ms apart, and no fourth', () => {
    expect([0, 1, 2, 3].map(getOverlayRetryDelay)).toEqual([700, 1500, 3000, null]);
  });

  test.each([
    ['未检测到 OBS 浏览器源，直播叠加已自动停止', false, 'disconnected'],
    ['直播叠加连接失败，已自动停止；请检查 OBS 浏览器源后重新开启', false, 'error'],
    ['直播叠加已关闭', false, 'off'],
    ['未检测到 OBS 浏览器源，直播叠加已自动停止', true, 'off'],
  ])('a stop for "%s" (quiet %s) leaves %s', (reason, quiet, key) => {
    expect(statusAfterStop(reason, quiet)).toBe(key);
  });

  test.each([
    ['connected', true, '关闭直播叠加，当前正在进行', '直播叠加已开启，点击关闭'],
    ['waiting', true, '关闭直播叠加，当前等待 OBS 连接', '直播叠加已开启，点击关闭'],
    ['error', false, '开启直播叠加', '点击开启直播叠加'],
  ])('the rail button for %s', (key, active, label, title) => {
    expect(isOverlayButtonActive(key)).toBe(active);
    expect(overlayButtonLabels(key)).toEqual({ label, title });
  });
});
