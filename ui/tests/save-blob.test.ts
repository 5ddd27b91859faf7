import { describe, expect, it } from 'vitest';
import { saveBlobToOutput, type GrantedFolder, type SaveDeps, type SaveTarget } from '../src/output/save-blob';

/** A host that records writes and answers its save dialog with `picked`. */
function host(picked: string | null, failingPaths: string[] = []) {
  const writes: string[] = [];
  const dialogs: Parameters<SaveDeps['saveDialog']>[0][] = [];
  const deps: SaveDeps = {
    async writeBytes(path) {
      if (failingPaths.includes(path)) throw new Error(`没有写入权限：${path}`);
      writes.push(path);
    },
    async saveDialog(options) {
      dialogs.push(options);
      return picked;
    },
    warn: () => {},
  };
  return { deps, writes, dialogs };
}

const inHost = (chosenFolder: string, defaultFolder = ''): SaveTarget => ({ inHost: true, grantedFolder: null, chosenFolder, defaultFolder });
const png = new Blob([new Uint8Array([137, 80, 78, 71])], { type: 'image/png' });

describe('saveBlobToOutput in the desktop host', () => {
  it('writes into the chosen folder at once, without a dialog', async () => {
    const { deps, writes, dialogs } = host('/never');
    await expect(saveBlobToOutput('export', png, 'a.png', 'image/png', inHost('D:\\Exports\\'), deps)).resolves.toBe('D:\\Exports\\a.png');
    expect(writes).toEqual(['D:\\Exports\\a.png']);
    expect(dialogs).toEqual([]);
  });

  it('falls back to the save dialog, proposing the chosen folder, when it cannot be written', async () => {
    const { deps, writes, dialogs } = host('/home/u/Pictures/a.png', ['/gone/a.png']);
    await expect(saveBlobToOutput('export', png, 'a.png', 'image/png', inHost('/gone', '/home/u/Downloads'), deps)).resolves.toBe(
      '/home/u/Pictures/a.png',
    );
    expect(dialogs).toEqual([{ defaultPath: '/gone/a.png', filter: { name: 'PNG 图片', extension: 'png' }, title: '保存导出的 PNG' }]);
    expect(writes).toEqual(['/home/u/Pictures/a.png']);
  });

  it.each([
    ['a WebM recording, default folder known', '/home/u/Videos', '课-1.webm', 'video/webm;codecs=vp9,opus', '/home/u/Videos/课-1.webm', { name: '视频', extension: 'webm' }],
    ['an MP4 recording, no folder known', '', '课-1.mp4', 'video/mp4', '课-1.mp4', { name: '视频', extension: 'mp4' }],
  ])('without a chosen folder asks through the dialog: %s', async (_case, defaultFolder, fileName, type, defaultPath, filter) => {
    const { deps, dialogs } = host(null);
    await saveBlobToOutput('recording', png, fileName, type, inHost('', defaultFolder), deps);
    expect(dialogs[0]).toMatchObject({ defaultPath, filter, title: '保存录制视频' });
  });

  it('a cancelled dialog answers false and writes nothing', async () => {
    const { deps, writes } = host(null);
    await expect(saveBlobToOutput('export', png, 'a.png', 'image/png', inHost('', '/d'), deps)).resolves.toBe(false);
    expect(writes).toEqual([]);
  });

  it('a failed write to the path picked in the dialog reaches the caller', async () => {
    const { deps } = host('/ro/a.png', ['/ro/a.png']);
    await expect(saveBlobToOutput('export', png, 'a.png', 'image/png', inHost(''), deps)).rejects.toThrow('没有写入权限：/ro/a.png');
  });
});

/** A granted folder whose writable fails with `failure` when given. */
function grantedFolder(failure?: Error): GrantedFolder & { files: Map<string, Blob> } {
  const files = new Map<string, Blob>();
  return {
    name: 'Exports',
    files,
    async getFileHandle(name) {
      return {
        async createWritable() {
          let written: Blob | null = null;
          return {
            async write(data: Blob) {
              if (failure) throw failure;
              written = data;
            },
            async close() {
              if (written) files.set(name, written);
            },
          };
        },
      };
    },
  };
}

describe('saveBlobToOutput in a browser', () => {
  const browser = (folder: GrantedFolder | null): SaveTarget => ({ inHost: false, grantedFolder: folder, chosenFolder: '', defaultFolder: '' });

  it('without a granted folder answers nothing, so the caller downloads', async () => {
    await expect(saveBlobToOutput('export', png, 'a.png', 'image/png', browser(null), host(null).deps)).resolves.toBeUndefined();
  });

  it('writes into the granted folder and names it', async () => {
    const folder = grantedFolder();
    await expect(saveBlobToOutput('export', png, 'a.png', 'image/png', browser(folder), host(null).deps)).resolves.toBe('Exports/a.png');
    expect(folder.files.get('a.png')).toBe(png);
  });

  it.each([
    ['the user aborts', new DOMException('aborted', 'AbortError'), false],
    ['the folder was removed', new DOMException('gone', 'NotFoundError'), undefined],
  ])('when %s', async (_case, failure, answer) => {
    const folder = grantedFolder(failure);
    await expect(saveBlobToOutput('export', png, 'a.png', 'image/png', browser(folder), host(null).deps)).resolves.toBe(answer);
    expect(folder.files.size).toBe(0);
  });
});
