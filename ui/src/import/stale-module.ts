// Recovery from a lazily loaded module that no longer exists: after an
// update the page may still run the old bundle while the server (or the
// desktop host's compiled-in assets) only has the new chunks. One reload
// with a fresh address fixes that; the session store keeps it from looping.

export const MODULE_RECOVERY_KEY = 'quillex-module-recovery-v1';
export const MODULE_RECOVERY_MESSAGE = '检测到旧版缓存，正在自动更新后恢复导入…';
/** How long after start-up a second stale failure counts as an ordinary one. */
export const MODULE_RECOVERY_GUARD_MS = 10_000;
const RELOAD_DELAY_MS = 350;
const RELEASE = '53';

const STALE_PATTERNS = [
  'dynamically imported module',
  'importing a module script failed',
  'error loading dynamically imported module',
  'chunkloaderror',
  'loading chunk',
];

/** Whether a failure reads like a chunk of an older build that is gone. */
export function isStaleModuleError(error: unknown): boolean {
  const text = (error instanceof Error ? error.message : String(error ?? '')).toLowerCase();
  return STALE_PATTERNS.some((pattern) => text.includes(pattern));
}

export interface StaleModuleHost {
  showToast(text: string): void;
  /** Saves the board at once. */
  saveNow(): Promise<void>;
  sessionStore: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;
  /** The page's address and a way to go to another one. */
  location: Pick<Location, 'href' | 'replace'>;
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
}

/** The address a recovery reload goes to: the current one with a fresh release and time. */
export function getRecoveryAddress(href: string, now: number): string {
  const url = new URL(href);
  url.searchParams.set('release', RELEASE);
  url.searchParams.set('updated', String(now));
  return url.toString();
}

async function dropCaches(): Promise<void> {
  try {
    const registrations = (await navigator.serviceWorker?.getRegistrations()) ?? [];
    await Promise.all(registrations.map((registration) => registration.unregister().catch(() => false)));
  } catch {
    // Nothing to unregister.
  }
  try {
    if (typeof caches === 'undefined') return;
    const names = await caches.keys();
    await Promise.all(names.filter((name) => name.startsWith('quillex-')).map((name) => caches.delete(name).catch(() => false)));
  } catch {
    // Cache storage unavailable: the reload's fresh address still helps.
  }
}

export class StaleModuleRecovery {
  constructor(private readonly host: StaleModuleHost) {}

  /** Every start forgets a recovery once the guard time has passed. */
  armGuard(): void {
    this.host.setTimeout(() => this.host.sessionStore.removeItem(MODULE_RECOVERY_KEY), MODULE_RECOVERY_GUARD_MS);
  }

  /** Answers whether the failure was a stale module and a reload has been started. */
  recoverFromStaleModule(error: unknown): boolean {
    if (!isStaleModuleError(error)) return false;
    const store = this.host.sessionStore;
    if (store.getItem(MODULE_RECOVERY_KEY) !== null) return false;
    const now = this.host.now();
    store.setItem(MODULE_RECOVERY_KEY, String(now));
    this.host.showToast(MODULE_RECOVERY_MESSAGE);
    const saved = this.host.saveNow().catch(() => undefined);
    const cleared = dropCaches();
    this.host.setTimeout(() => {
      // The reload waits for the save: the board must be on disk before the page goes.
      void Promise.all([saved, cleared]).then(() => this.host.location.replace(getRecoveryAddress(this.host.location.href, now)));
    }, RELOAD_DELAY_MS);
    return true;
  }
}
