// Recovering from a lazily loaded chunk of an older build: which failures
// count, the one reload per guard period, and the board saved before it.
import { describe, expect, test } from 'vitest';
import { getRecoveryAddress, isStaleModuleError, MODULE_RECOVERY_KEY, StaleModuleRecovery } from '../src/import/stale-module';

describe('stale modules', () => {
  test.each([
    ['Failed to fetch dynamically imported module: https://x/assets/a.js', true],
    ['Importing a module script failed.', true],
    ['error loading dynamically imported module', true],
    ['ChunkLoadError: Loading chunk 7 failed', true],
    ['LOADING CHUNK 3 FAILED', true],
    ['Invalid PDF structure.', false],
    ['', false],
  ])('%s → %s', (message, stale) => {
    expect(isStaleModuleError(new Error(message))).toBe(stale);
    expect(isStaleModuleError(message)).toBe(stale);
  });

  test('the reload address keeps the page and its query and adds the release and time', () => {
    expect(getRecoveryAddress('https://board.example/?mode=x#top', 1234)).toBe('https://board.example/?mode=x&release=53&updated=1234#top');
  });

  function setUp() {
    const session = new Map<string, string>();
    const timers: { run: () => void; ms: number }[] = [];
    const events: string[] = [];
    const recovery = new StaleModuleRecovery({
      showToast: (text) => events.push(`toast ${text}`),
      saveNow: async () => {
        events.push('saved');
      },
      sessionStore: {
        getItem: (key) => session.get(key) ?? null,
        setItem: (key, value) => session.set(key, value),
        removeItem: (key) => session.delete(key),
      },
      location: { href: 'https://board.example/', replace: (url: string) => events.push(`go ${url}`) },
      now: () => 99,
      setTimeout: (run, ms) => timers.push({ run, ms }),
    });
    return { recovery, session, timers, events };
  }

  test('a stale failure saves, then reloads once; a second one before the guard lapses is an ordinary failure', async () => {
    const { recovery, session, timers, events } = setUp();
    expect(recovery.recoverFromStaleModule(new Error('Importing a module script failed.'))).toBe(true);
    expect(session.get(MODULE_RECOVERY_KEY)).toBe('99');
    expect(timers.map((t) => t.ms)).toEqual([350]);
    timers[0].run();
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(events).toEqual(['toast 检测到旧版缓存，正在自动更新后恢复导入…', 'saved', 'go https://board.example/?release=53&updated=99']);
    expect(recovery.recoverFromStaleModule(new Error('Importing a module script failed.'))).toBe(false);
    expect(recovery.recoverFromStaleModule(new Error('Invalid PDF structure.'))).toBe(false);
  });

  test('every start forgets a recovery ten seconds later', () => {
    const { recovery, session, timers } = setUp();
    session.set(MODULE_RECOVERY_KEY, '1');
    recovery.armGuard();
    expect(timers[0].ms).toBe(10_000);
    timers[0].run();
    expect(session.has(MODULE_RECOVERY_KEY)).toBe(false);
  });
});
