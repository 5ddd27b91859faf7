// The overlay link a streamer pastes into OBS, and the dialog's one-week snooze.
import { OVERLAY_HINT_SNOOZE_KEY, OVERLAY_HINT_SNOOZE_MINUTES } from './messages';

/** Query parameters of other features that must not reach the overlay view. */
const DROPPED_PARAMETERS = ['view', 'handoff', 'wechat'];

/**
 * The overlay view's address for `channelId`, from the page's own address.
 * A page inside the desktop host (served on `assetHostName`) cannot be opened
 * by OBS, so its link starts from `publicOrigin` instead, with only the mode
 * and the channel.
 */
export function buildOverlayUrl(pageAddress: string, channelId: string, assetHostName: string, publicOrigin: string): string {
  let url = new URL(pageAddress);
  if (url.hostname === assetHostName) url = new URL('/', publicOrigin);
  for (const name of DROPPED_PARAMETERS) url.searchParams.delete(name);
  url.searchParams.set('mode', 'overlay');
  url.searchParams.set('channel', channelId);
  return url.toString();
}

type SnoozeStorage = Pick<Storage, 'getItem' | 'setItem'>;

/** Whether the user asked not to see the dialog this week. */
export function isOverlayHintSnoozed(storage: SnoozeStorage | null, now = Date.now()): boolean {
  try {
    return Number(storage?.getItem(OVERLAY_HINT_SNOOZE_KEY)) > now;
  } catch {
    return false;
  }
}

/** Keeps the dialog away for a week when `snooze` is set; storage failures are ignored. */
export function persistOverlayHintChoice(storage: SnoozeStorage | null, snooze: boolean, now = Date.now()): void {
  if (!snooze) return;
  try {
    storage?.setItem(OVERLAY_HINT_SNOOZE_KEY, String(now + OVERLAY_HINT_SNOOZE_MINUTES * 60_000));
  } catch {
    // private mode or a full quota: the dialog simply shows again
  }
}
