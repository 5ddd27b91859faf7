// What the overlay's state looks like to the user: the status pill, the
// dialog's status box and the rail button, all from one status key.

export type OverlayStatusKey = 'off' | 'waiting' | 'connected' | 'disconnected' | 'error';

export const OVERLAY_STATUS_TEXTS: Readonly<Record<OverlayStatusKey, { text: string; hint: string }>> = Object.freeze({
  off: { text: '直播叠加未开启', hint: '打开本链接后，状态会自动更新。' },
  waiting: { text: '正在等待 OBS 连接', hint: '已开启直播叠加，请在 OBS 中打开浏览器源。' },
  connected: { text: '直播叠加进行中', hint: 'OBS 浏览器源已连接，白板笔迹会同步。' },
  disconnected: { text: 'OBS 已断开，直播叠加已停止', hint: '请检查 OBS 浏览器源后重新开启。' },
  error: { text: '直播叠加连接失败', hint: '请检查 OBS 浏览器源和网络后重新开启。' },
});

export const OVERLAY_STOPPED_BY_USER = '直播叠加已关闭';
export const OVERLAY_NO_RECEIVER = '未检测到 OBS 浏览器源，直播叠加已自动停止';
export const OVERLAY_LINK_FAILED = '直播叠加连接失败，已自动停止；请检查 OBS 浏览器源后重新开启';

/** The rail button is lit while publishing waits for OBS or is connected. */
export function isOverlayButtonActive(key: string): boolean {
  return key === 'waiting' || key === 'connected';
}

/** The rail button's label and title for a status key. */
export function overlayButtonLabels(key: string): { label: string; title: string } {
  const label = key === 'connected' ? '关闭直播叠加，当前正在进行' : key === 'waiting' ? '关闭直播叠加，当前等待 OBS 连接' : '开启直播叠加';
  return { label, title: isOverlayButtonActive(key) ? '直播叠加已开启，点击关闭' : '点击开启直播叠加' };
}

/** The status a stop leaves behind: its reason decides between disconnected, error and off. */
export function statusAfterStop(reason: string, quiet: boolean): OverlayStatusKey {
  if (quiet) return 'off';
  if (reason.includes('连接失败')) return 'error';
  if (reason.includes('OBS') || reason.includes('浏览器源')) return 'disconnected';
  return 'off';
}

export const OVERLAY_HEARTBEAT_INTERVAL_MS = 5000;
export const OVERLAY_HEARTBEAT_TIMEOUT_MS = 15_000;
export const OVERLAY_INITIAL_GRACE_MS = 60_000;
export const OVERLAY_RETRY_DELAYS_MS: readonly number[] = Object.freeze([700, 1500, 3000]);

/** Whether publishing should end for want of a receiver. */
export function shouldDeactivateOverlayPublisher({ now, startedAt, lastReceiverSeenAt }: { now: number; startedAt: number; lastReceiverSeenAt: number }): boolean {
  if (lastReceiverSeenAt > 0) return now - lastReceiverSeenAt > OVERLAY_HEARTBEAT_TIMEOUT_MS;
  return now - startedAt > OVERLAY_INITIAL_GRACE_MS;
}

/** The delay before peer-link retry number `attempt` (from 0), or null when there is none left. */
export function getOverlayRetryDelay(attempt: number): number | null {
  return attempt >= 0 && attempt < OVERLAY_RETRY_DELAYS_MS.length ? OVERLAY_RETRY_DELAYS_MS[attempt] : null;
}
