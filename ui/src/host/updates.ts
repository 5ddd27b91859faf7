// The version of this page, the update check behind the "检查更新" button,
// and the service worker of the web deployment. Inside the desktop host the
// manifest comes through the host (it has no CORS limits and keeps its own
// deadline); in a plain browser the page fetches it itself.
import { callHost, isHostRuntime } from './bridge';

/** Where the vendor publishes updates; the host asks the same address. */
export const UPDATE_SERVICE_ORIGIN = 'https://updates.quillex.cn';
export const DESKTOP_UPDATE_MANIFEST_URL = `${UPDATE_SERVICE_ORIGIN}/updates/whiteboard/windows/stable/latest.json`;
/** The vendor's download page, for a manifest that names no installer. */
export const WHITEBOARD_DOWNLOAD_PAGE = 'https://www.quillex.cn/whiteboard';

export const SERVICE_WORKER_URL = '/service-worker.js?v=79';

/** The desktop host serves the page under this host name in every installation. */
export const ASSET_HOST_NAME = 'app.quillex.local';

/** The version the page was built as, from its meta element (empty outside a page). */
export function readAppVersion(root: Pick<Document, 'querySelector'> | undefined): string {
  const meta = root?.querySelector<HTMLMetaElement>('meta[name="velmoran-whiteboard-version"]');
  return meta?.content.trim() ?? '';
}

export const APP_VERSION = readAppVersion(typeof document === 'undefined' ? undefined : document);

/**
 * Orders two version texts: negative, zero or positive as `a` is older than,
 * equal to or newer than `b`. Lenient on purpose ("v2.1" equals "2.1.0"), so
 * a slightly odd manifest still compares sensibly.
 */
export function compareVersions(a: unknown, b: unknown): number {
  const left = versionParts(a);
  const right = versionParts(b);
  for (let i = 0; i < Math.max(left.length, right.length); i++) {
    const difference = (left[i] ?? 0) - (right[i] ?? 0);
    if (difference !== 0) return difference;
  }
  return 0;
}

function versionParts(value: unknown): number[] {
  const text = String(value).trim().replace(/^[vV]/, '');
  return text.split('.').map((part) => {
    const number = parseInt(part, 10);
    return Number.isNaN(number) ? 0 : number;
  });
}

/** The manifest's version must be plain: an optional lower-case "v" and two to four numeric groups. */
export function isValidManifestVersion(text: string): boolean {
  return /^v?[0-9]+(\.[0-9]+){1,3}$/.test(text);
}

/** The parts of the button and status line the check touches (tests pass stand-ins). */
export type UpdateButton = Pick<HTMLButtonElement, 'disabled' | 'textContent' | 'dataset'>;
export type UpdateStatusLine = Pick<HTMLElement, 'textContent'>;

/** The app may answer host detection itself; otherwise the bridge does. */
export type UpdateCheckApp = object & { isHostRuntime?(): boolean };

const readsHost = (app: UpdateCheckApp) => (app.isHostRuntime ? app.isHostRuntime() : isHostRuntime());

/**
 * The click handler of the update button. The first click checks; once a
 * newer version was found the button holds its download address and the
 * next click opens it.
 */
export async function checkForUpdates(app: UpdateCheckApp, button: UpdateButton, statusLine: UpdateStatusLine): Promise<void> {
  const show = (text: string) => {
    statusLine.textContent = text;
  };
  const withHost = readsHost(app);

  const downloadUrl = button.dataset.downloadUrl;
  if (downloadUrl) {
    await openDownload(withHost, downloadUrl, show);
    return;
  }

  button.disabled = true;
  show('正在检查更新…');
  try {
    const manifest = withHost ? await callHost<unknown>('fetch_update_manifest') : await fetchManifest(show);
    if (manifest === NO_MANIFEST) return;
    applyManifest(manifest, button, show);
  } catch (error) {
    console.error('Unable to check for updates', error);
    const text = error instanceof Error ? error.message : String(error);
    show(
      /^HTTP [0-9]/.test(text)
        ? `更新服务器响应异常（${text}），当前版本 ${APP_VERSION}；请稍后重试。`
        : `无法连接更新服务器（当前版本 ${APP_VERSION}），请检查网络或代理后重试。`,
    );
  } finally {
    button.disabled = false;
  }
}

async function openDownload(withHost: boolean, address: string, show: (text: string) => void): Promise<void> {
  try {
    if (withHost) {
      await callHost('open_address', { path: address });
      show('已在默认浏览器打开安装包下载页；下载完成后运行安装程序。');
    } else {
      // A new tab that cannot reach back into the board.
      window.open(address, '_blank', 'noopener,noreferrer');
    }
  } catch (error) {
    console.error('Unable to open update download', error);
    show('无法打开下载地址，请前往官网白板页面下载更新。');
  }
}

/** Marks a browser fetch that already told the user why it ended. */
const NO_MANIFEST = Symbol('no manifest');

async function fetchManifest(show: (text: string) => void): Promise<unknown> {
  // The time in the query and no-store keep proxies and the browser from
  // answering with an old manifest.
  const response = await fetch(`${DESKTOP_UPDATE_MANIFEST_URL}?t=${Date.now()}`, { cache: 'no-store' });
  if (!response.ok) {
    show(`更新服务器响应异常（HTTP ${response.status}），当前版本 ${APP_VERSION}；请稍后重试。`);
    return NO_MANIFEST;
  }
  const body = await response.text();
  try {
    return JSON.parse(body) as unknown;
  } catch (error) {
    console.error('Update manifest is not valid JSON', error);
    show(`已连接更新服务器，但更新信息无法读取；当前版本 ${APP_VERSION}。`);
    return NO_MANIFEST;
  }
}

function applyManifest(manifest: unknown, button: UpdateButton, show: (text: string) => void): void {
  const fields = (manifest !== null && typeof manifest === 'object' ? manifest : {}) as Record<string, unknown>;
  const version = textOf(fields.version).trim();
  if (!isValidManifestVersion(version)) {
    show(`已连接更新服务器，但版本信息无效；当前版本 ${APP_VERSION}。`);
    return;
  }
  if (compareVersions(version, APP_VERSION) <= 0) {
    show(`已是最新版本 ${APP_VERSION}`);
    return;
  }

  show(`发现新版本 ${version}`);
  button.textContent = '下载更新';
  const packageInfo = fields.package;
  const packageUrl = packageInfo !== null && typeof packageInfo === 'object' ? (packageInfo as Record<string, unknown>).url : undefined;
  const address = textOf(firstGiven(packageUrl, fields.downloadUrl) ?? WHITEBOARD_DOWNLOAD_PAGE);

  let resolved: URL;
  try {
    resolved = new URL(address, window.location.href);
  } catch {
    show(`已连接更新服务器，但新版本下载地址无效；当前版本 ${APP_VERSION}。`);
    button.textContent = '检查更新';
    return;
  }
  // Only an encrypted download: an installer fetched over plain http could be swapped on the way.
  if (resolved.protocol !== 'https:') {
    show(`已连接更新服务器，但新版本下载地址不安全；当前版本 ${APP_VERSION}。`);
    button.textContent = '检查更新';
    return;
  }
  button.dataset.downloadUrl = resolved.href;
}

const textOf = (value: unknown): string => (value === undefined || value === null ? '' : String(value));
const firstGiven = (...values: unknown[]): unknown => values.find((value) => value !== undefined && value !== null && value !== '');

/**
 * Lets a browser keep the page shell for offline use. Only on a real web
 * origin: never inside the desktop host (its assets are compiled in) and
 * never on the development server, whose modules change on every edit.
 */
export function registerServiceWorker(): void {
  if (import.meta.env.DEV || isHostRuntime()) return;
  if (typeof navigator === 'undefined' || !('serviceWorker' in navigator)) return;
  if (!location.protocol.startsWith('http') || location.hostname === ASSET_HOST_NAME) return;

  const register = () => {
    navigator.serviceWorker
      .register(SERVICE_WORKER_URL, { updateViaCache: 'none' })
      .then((registration) => registration.update())
      .catch(() => {
        // Without the worker the page simply works online only.
      });
  };
  // The board starts after its engine has loaded, often after the load event.
  if (document.readyState === 'complete') register();
  else window.addEventListener('load', register, { once: true });
}
