import { describe, expect, it } from 'vitest';
import { findLeftoverRecordings, RecordingSpool, type SpoolDeps } from '../src/host/recording-spool';
import { leftoverFileName, offerLeftoverRecordings, type LeftoverDeps } from '../src/output/recording/leftover-recordings';

/** A host that records what reached it; `failOn` makes that operation (or PUT number) fail. */
function fakeHost(failOn: { operation?: string; put?: number } = {}) {
  const calls: [string, object][] = [];
  const written: string[] = [];
  const warnings: string[] = [];
  let puts = 0;
  const deps: SpoolDeps = {
    call: async <T>(operation: string, args: object = {}) => {
      calls.push([operation, args]);
      await new Promise((resolve) => setTimeout(resolve, 1));
      if (operation === failOn.operation) throw new Error(`${operation} refused`);
      if (operation === 'recording_spool_begin') return { id: 'spool-1' } as T;
      if (operation === 'recording_spool_append') return { url: `http://127.0.0.1/upload/${calls.length}` } as T;
      return {} as T;
    },
    put: async (_url, data) => {
      puts++;
      const text = await data.text();
      if (puts === failOn.put) throw new Error('disk full');
      written.push(text);
    },
    warn: (message) => warnings.push(message),
  };
  return { deps, calls, written, warnings };
}

describe('the recording spool', () => {
  it('appends the pieces in order, even while the spool is still being begun, and removes it at the end', async () => {
    const host = fakeHost();
    const spool = new RecordingSpool('webm', host.deps);
    ['a', 'b', 'c'].forEach((piece) => spool.append(new Blob([piece])));
    await spool.discard();
    expect(host.written).toEqual(['a', 'b', 'c']);
    expect(host.calls[0]).toEqual(['recording_spool_begin', { extension: 'webm' }]);
    expect(host.calls.at(-1)).toEqual(['recording_spool_discard', { id: 'spool-1' }]);
    expect(host.warnings).toEqual([]);
  });

  it.each([
    ['the host has no spool', { operation: 'recording_spool_begin' }, []],
    ['a piece cannot be written', { put: 2 }, ['a']],
  ])('gives up quietly when %s, and the recording goes on', async (_case, failOn, written) => {
    const host = fakeHost(failOn);
    const spool = new RecordingSpool('mkv', host.deps);
    ['a', 'b', 'c'].forEach((piece) => spool.append(new Blob([piece])));
    await expect(spool.discard()).resolves.toBeUndefined();
    expect(host.written).toEqual(written);
    expect(host.warnings).toHaveLength(1);
  });
});

describe('recordings interrupted by a crash', () => {
  it('lists only well-formed leftovers, oldest first', async () => {
    const spools = [
      { id: 'b', size: 20, modified: 2000, extension: 'webm' },
      { id: 'a', size: 10, modified: 1000, extension: 'mkv' },
      { id: 'empty', size: 0, modified: 10, extension: 'webm' },
      { id: 'odd', size: 5, modified: 10, extension: 'exe' },
      { id: 3, size: 5, modified: 10, extension: 'webm' },
      null,
    ];
    const found = await findLeftoverRecordings(async <T>() => ({ spools }) as T);
    expect(found.map((leftover) => leftover.id)).toEqual(['a', 'b']);
    await expect(findLeftoverRecordings(() => Promise.reject(new Error('old host')))).resolves.toEqual([]);
  });

  const leftovers = [
    { id: 'a', size: 3 * 1048576, modified: Date.UTC(2026, 11, 14, 8, 30, 0), extension: 'webm' as const },
    { id: 'b', size: 1048576, modified: Date.UTC(2026, 11, 14, 9, 0, 0), extension: 'mkv' as const },
  ];

  function offerDeps(keep: boolean, failRecover = false) {
    const done: string[] = [];
    const toasts: string[] = [];
    let question = '';
    const deps: LeftoverDeps = {
      find: async () => leftovers,
      confirm: async (text) => {
        question = text;
        return keep;
      },
      recordingFolder: () => '/home/teacher/Videos/',
      recover: async (id, path) => {
        if (failRecover) throw new Error('没有写入权限');
        done.push(`recover ${id} ${path}`);
        return path;
      },
      discard: async (id) => done.push(`discard ${id}`),
      showToast: (text) => toasts.push(text),
    };
    return { deps, done, toasts, question: () => question };
  }

  it('moves the kept recordings into the recordings folder under their own kind', async () => {
    const offer = offerDeps(true);
    await offerLeftoverRecordings(offer.deps);
    expect(offer.question()).toContain('2 段');
    expect(offer.question()).toContain('4 MB');
    expect(offer.done).toEqual([
      'recover a /home/teacher/Videos/Velmoran白板录制-恢复-2026-12-14T08-30-00.webm',
      'recover b /home/teacher/Videos/Velmoran白板录制-恢复-2026-12-14T09-00-00.mkv',
    ]);
    expect(offer.toasts).toHaveLength(2);
  });

  it('removes them when the user declines, and keeps them when moving fails', async () => {
    const declined = offerDeps(false);
    await offerLeftoverRecordings(declined.deps);
    expect(declined.done).toEqual(['discard a', 'discard b']);

    const failing = offerDeps(true, true);
    await offerLeftoverRecordings(failing.deps);
    expect(failing.done).toEqual([]);
    expect(failing.toasts).toEqual(['无法恢复上次的录制，已保留待下次启动时处理：没有写入权限']);
  });

  it('names a leftover by the time it was last written', () => {
    expect(leftoverFileName(leftovers[1])).toBe('Velmoran白板录制-恢复-2026-12-14T09-00-00.mkv');
  });
});
