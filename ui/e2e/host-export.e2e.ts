// PNG export in the desktop host: a folder picked in the settings dialog
// receives the file at once; without one the native save dialog proposes the
// system's Downloads folder and the file's name; a removed, read-only or
// full folder falls back to that dialog, and nothing half-written is left.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { HOST_BINARY, captureToasts, clickElement, hostTestsRun, penStroke, type DevToolsPage } from './host-session';
import { useHostBoard } from './host-board';
import { wave } from './input';
import { waitForWindow, waitForWindowGone, x11, type XWindow } from './x11';

const available = hostTestsRun();
if (!available) console.warn(`host export tests skipped: ${HOST_BINARY} does not exist (make host builds it)`);

const FILE_NAME = '未命名手稿-1.png';
const SAVE_TITLE = '保存导出的 PNG';
const PNG_SIGNATURE = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

/** Mounts a small tmpfs (root only); false where this machine does not allow it. */
function mountTmpfs(folder: string, size: string): boolean {
  mkdirSync(folder, { recursive: true });
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', `size=${size}`, 'tmpfs', folder], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

const unmount = (folder: string) => execFileSync('umount', ['-l', folder], { stdio: 'ignore' });

/** A PNG's pixel size, from its header. */
const pngSize = (bytes: Buffer) => [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];

describe.skipIf(!available)('PNG export in the desktop host', () => {
  // The system folders come from the user's XDG settings, as on a real desktop.
  const home = mkdtempSync(join(tmpdir(), 'quillex-host-export-'));
  const downloads = join(home, 'downloads');
  const videos = join(home, 'videos');
  mkdirSync(downloads);
  mkdirSync(videos);
  mkdirSync(join(home, 'config'));
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\nXDG_VIDEOS_DIR="${videos}"\n`);
  const hostBoard = useHostBoard({ env: { XDG_CONFIG_HOME: join(home, 'config') } });
  const mounts: string[] = [];
  const made: string[] = [];
  afterAll(() => {
    for (const folder of mounts) unmount(folder);
    for (const folder of made) rmSync(folder, { recursive: true, force: true });
    rmSync(home, { recursive: true, force: true });
  });

  let page: DevToolsPage;
  let main: XWindow;
  const display = () => hostBoard.display();
  const dialogOver = (title: string) =>
    waitForWindow(display(), `dialog "${title}"`, (w) => w.transientFor === main.id && w.title === title);
  const toasts = () => page.evaluate<string[]>('window.__toasts');
  const waitForToast = async (start: string) => {
    await page.waitFor(`window.__toasts.some((text) => text.startsWith(${JSON.stringify(start)}))`, 20_000).catch(async (error) => {
      throw new Error(`${String(error)}; messages: ${JSON.stringify(await toasts())}`);
    });
    return (await toasts()).find((text) => text.startsWith(start))!;
  };
  const chooseFolder = (folder: string) => page.evaluate(`(() => {
    window.__toasts.length = 0;
    window.quillexApp.outputPaths.export = ${JSON.stringify(folder)};
    window.quillexApp.savePreferences();
  })()`);
  /** Presses "导出", answers the save dialog that must open with `key`, and answers the message. */
  const exportThroughDialog = async (key: 'Escape' | 'Return', expected: string) => {
    await clickElement(page, 'exportBtn');
    const dialog = await dialogOver(SAVE_TITLE);
    await x11(display(), 'key', String(dialog.id), key);
    await waitForWindowGone(display(), dialog.id);
    return waitForToast(expected);
  };

  it('the settings dialog shows the system folders, and a folder picked there receives exports without a dialog', async () => {
    page = await hostBoard.open();
    main = await waitForWindow(display(), 'main window', (w) => w.pid === hostBoard.host().child.pid && w.transientFor === null);
    // Every message, even one that repeats the text still on screen.
    await captureToasts(page);
    const box = await page.evaluate<{ x: number; y: number }>(`(() => { const r = document.getElementById('paper').getBoundingClientRect(); return { x: r.left, y: r.top }; })()`);
    await penStroke(page, wave(box.x + 80, box.y + 160, 400));
    await page.waitFor('window.quillexApp.page.strokes.length === 1');

    await clickElement(page, 'settingsBtn');
    await page.waitFor(`document.getElementById('exportPathStatus').textContent === ${JSON.stringify(`${downloads}（系统默认）`)}`);
    expect(await page.evaluate('document.getElementById("recordingPathStatus").textContent')).toBe(`${videos}（系统默认）`);

    // The path is typed into the folder dialog key by key: lower-case letters and digits only, and a
    // name no other folder begins with, so the dialog's completion has nothing else to offer.
    const chosen = join(tmpdir(), `qxlessons${process.pid}${Date.now() % 100_000}`);
    mkdirSync(chosen);
    made.push(chosen);
    // Keys typed into a dialog that has just appeared can be lost while it still sets itself up
    // (the first file dialog of a run reads the file system): the user would type again, so does the test.
    const chosenShown = `document.getElementById('exportPathStatus').textContent === ${JSON.stringify(chosen)}`;
    for (let attempt = 0; attempt < 3 && !(await page.evaluate<boolean>(chosenShown)); attempt++) {
      await clickElement(page, 'chooseExportPathBtn');
      const picker = await dialogOver('选择导出文件保存目录');
      await new Promise((done) => setTimeout(done, 500 + attempt * 1000));
      await x11(display(), 'type', String(picker.id), chosen);
      await new Promise((done) => setTimeout(done, 200));
      await x11(display(), 'key', String(picker.id), 'Return');
      await new Promise((done) => setTimeout(done, 500));
      const open = (JSON.parse(await x11(display(), 'list')) as XWindow[]).some((w) => w.id === picker.id);
      if (open) await x11(display(), 'key', String(picker.id), 'Escape');
      await waitForWindowGone(display(), picker.id);
      await page.waitFor(chosenShown, 2000).catch(() => undefined);
    }
    await page.waitFor(chosenShown, 1000);
    expect(await toasts()).toContain('已设置导出文件保存目录');
    await clickElement(page, 'closeSettingsBtn');

    await clickElement(page, 'exportBtn');
    const target = join(chosen, FILE_NAME);
    expect(await waitForToast('已导出')).toBe(`已导出并保存到 ${target}`);
    const bytes = readFileSync(target);
    expect(bytes.subarray(0, 8)).toEqual(PNG_SIGNATURE);
    const [width, height] = await page.evaluate<[number, number]>('[window.quillexApp.logicalWidth, window.quillexApp.logicalHeight]');
    expect(pngSize(bytes)).toEqual([Math.floor(width * 2), Math.floor(height * 2)]);
    const windows = JSON.parse(await x11(display(), 'list')) as XWindow[];
    expect(windows.filter((w) => w.transientFor === main.id)).toEqual([]);
    expect(readdirSync(chosen)).toEqual([FILE_NAME]);
    // The folder is kept with the preferences.
    expect(await page.evaluate(`JSON.parse(localStorage.getItem('quillex-preferences-v1')).outputPaths.export`)).toBe(chosen);
  });

  it('without a chosen folder the save dialog proposes Downloads, the file name and the PNG filter; a cancel writes nothing', async () => {
    await chooseFolder('');
    expect(await exportThroughDialog('Escape', '已取消')).toBe('已取消导出');
    expect(readdirSync(downloads)).toEqual([]);
    expect(await exportThroughDialog('Return', '已导出')).toBe(`已导出并保存到 ${join(downloads, FILE_NAME)}`);
    expect(readFileSync(join(downloads, FILE_NAME)).subarray(0, 8)).toEqual(PNG_SIGNATURE);

    // The dialog's one filter gives a name typed without extension its ".png".
    await clickElement(page, 'exportBtn');
    const dialog = await dialogOver(SAVE_TITLE);
    await x11(display(), 'type', String(dialog.id), 'lesson');
    await x11(display(), 'key', String(dialog.id), 'Return');
    expect(await waitForToast(`已导出并保存到 ${join(downloads, 'lesson')}`)).toBe(`已导出并保存到 ${join(downloads, 'lesson.png')}`);
    expect(readdirSync(downloads).sort()).toEqual(['lesson.png', FILE_NAME].sort());
  });

  // The folders below lie in the Videos folder, where the host lets the page write: what fails is the folder itself.
  it('a chosen folder that was removed falls back to the save dialog', async () => {
    const removed = join(videos, 'removed');
    await chooseFolder(removed);
    expect(await exportThroughDialog('Escape', '已取消')).toBe('已取消导出');
    expect(existsSync(removed)).toBe(false);
  });

  it('a read-only folder falls back to the save dialog and keeps its file', async () => {
    const folder = join(videos, 'readonly');
    if (!mountTmpfs(folder, '1m')) return console.warn('read-only folder case skipped: mounting a tmpfs needs root');
    mounts.push(folder);
    writeFileSync(join(folder, FILE_NAME), 'the earlier export');
    execFileSync('mount', ['-o', 'remount,ro', folder]);
    await chooseFolder(folder);
    expect(await exportThroughDialog('Escape', '已取消')).toBe('已取消导出');
    expect(readdirSync(folder)).toEqual([FILE_NAME]);
    expect(readFileSync(join(folder, FILE_NAME), 'utf8')).toBe('the earlier export');
  });

  it('a full disk leaves the earlier file whole and no partial file, and says so', async () => {
    const folder = join(videos, 'full');
    if (!mountTmpfs(folder, '2m')) return console.warn('full disk case skipped: mounting a tmpfs needs root');
    mounts.push(folder);
    // Room for a few kilobytes: far less than the page's PNG.
    writeFileSync(join(folder, 'filler'), Buffer.alloc(2 * 1024 * 1024 - 8 * 1024));
    writeFileSync(join(folder, FILE_NAME), 'the earlier export');
    await chooseFolder(folder);
    // The write into the chosen folder fails; the save dialog offers another place.
    expect(await exportThroughDialog('Escape', '已取消')).toBe('已取消导出');
    expect(readdirSync(folder).sort()).toEqual(['filler', FILE_NAME].sort());
    expect(readFileSync(join(folder, FILE_NAME), 'utf8')).toBe('the earlier export');

    // Saving there through the dialog fails with a message the user can act on.
    rmSync(join(folder, FILE_NAME));
    const target = join(folder, FILE_NAME);
    expect(await exportThroughDialog('Return', '导出失败')).toBe(`导出失败：磁盘空间不足，文件未保存：${target}`);
    expect(readdirSync(folder)).toEqual(['filler']);
    expect(await page.evaluate('window.quillexApp.page.strokes.length')).toBe(1);
  });
});
