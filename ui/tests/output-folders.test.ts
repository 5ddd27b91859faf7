import { describe, expect, it } from 'vitest';
import { OutputFolders, PICKER_FAILED_MESSAGE, PICKER_UNSUPPORTED_MESSAGE } from '../src/output/output-folders';
import type { GrantedFolder } from '../src/output/save-blob';

type Answer = object | Error;

/** Output folders wired to a scripted host (answers per operation) or a scripted browser picker. */
function folders(inHost: boolean, answers: Record<string, Answer> = {}, picker?: () => Promise<GrantedFolder>) {
  const toasts: string[] = [];
  const calls: [string, object | undefined][] = [];
  let saves = 0;
  const outputs = { recording: { textContent: '', title: '' }, export: { textContent: '', title: '' } };
  const outputPaths = { recording: '', export: '' };
  const subject = new OutputFolders({
    inHost,
    outputPaths,
    savePreferences: () => saves++,
    showToast: (text) => toasts.push(text),
    statusOutputs: () => outputs as never,
    call: async <T,>(operation: string, args?: object) => {
      calls.push([operation, args]);
      const answer = answers[operation];
      if (answer instanceof Error) throw answer;
      return answer as T;
    },
    directoryPicker: () => (picker ? async () => picker() : undefined),
  });
  return { subject, toasts, calls, outputs, outputPaths, saves: () => saves };
}

describe('output folders in the desktop host', () => {
  it('reads both default folders and shows them, the chosen folder winning', async () => {
    const host = folders(true, { videos_folder: { path: '/home/u/Videos' }, downloads_folder: { path: '' } });
    host.outputPaths.export = '/home/u/Exports';
    expect(host.outputs.export.textContent).toBe('');
    await host.subject.refreshDefaultOutputPaths();
    expect(host.outputs.recording).toEqual({ textContent: '/home/u/Videos（系统默认）', title: '/home/u/Videos（系统默认）' });
    expect(host.outputs.export.textContent).toBe('/home/u/Exports');
    host.outputPaths.export = '';
    host.subject.updateOutputPathStatus();
    // An empty answer counts as unknown.
    expect(host.outputs.export.textContent).toBe('正在读取系统默认目录…');
  });

  it('keeps the earlier defaults when the host cannot say', async () => {
    const host = folders(true, { videos_folder: { path: '/v' }, downloads_folder: { path: '/d' } });
    await host.subject.refreshDefaultOutputPaths();
    const failing = folders(true, { videos_folder: new Error('no host'), downloads_folder: { path: '/x' } });
    Object.assign(failing.subject.defaultOutputPaths, host.subject.defaultOutputPaths);
    await failing.subject.refreshDefaultOutputPaths();
    expect(failing.subject.defaultOutputPaths).toEqual({ recording: '/v', export: '/d' });
  });

  it('a picked folder is kept, saved and announced; a closed picker changes nothing', async () => {
    const host = folders(true, { pick_folder: { path: 'D:\\课程\\导出' } });
    await host.subject.chooseOutputDirectory('export');
    expect(host.calls).toEqual([['pick_folder', { title: '选择导出文件保存目录' }]]);
    expect(host.outputPaths.export).toBe('D:\\课程\\导出');
    expect(host.saves()).toBe(1);
    expect(host.toasts).toEqual(['已设置导出文件保存目录']);
    expect(host.outputs.export.textContent).toBe('D:\\课程\\导出');

    const closed = folders(true, { pick_folder: { path: null } });
    await closed.subject.chooseOutputDirectory('recording');
    expect([closed.outputPaths.recording, closed.saves(), closed.toasts]).toEqual(['', 0, []]);
  });
});

describe('output folders in a browser', () => {
  const granted = { name: 'Exports' } as GrantedFolder;

  it('a granted folder holds for this visit and replaces a chosen path', async () => {
    const browser = folders(false, {}, async () => granted);
    browser.outputPaths.recording = '/stale';
    await browser.subject.chooseOutputDirectory('recording');
    expect(browser.subject.outputDirectoryHandles.recording).toBe(granted);
    expect(browser.outputPaths.recording).toBe('');
    expect(browser.outputs.recording.textContent).toBe('Exports（本次会话）');
    expect(browser.outputs.export.textContent).toBe('浏览器下载目录（由浏览器设置）');
    expect(browser.toasts).toEqual(['已设置录制视频保存目录（本次会话）']);
  });

  it.each([
    ['no folder picker', undefined, [PICKER_UNSUPPORTED_MESSAGE]],
    ['a cancelled picker', async () => Promise.reject(new DOMException('cancelled', 'AbortError')), []],
    ['a refused picker', async () => Promise.reject(new DOMException('refused', 'SecurityError')), [PICKER_FAILED_MESSAGE]],
  ])('%s', async (_case, picker, toasts) => {
    const browser = folders(false, {}, picker as (() => Promise<GrantedFolder>) | undefined);
    await browser.subject.chooseOutputDirectory('export');
    expect(browser.toasts).toEqual(toasts);
    expect(browser.subject.outputDirectoryHandles.export).toBeNull();
  });
});
