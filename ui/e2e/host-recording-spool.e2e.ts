// A recording survives the program being killed: the desktop host keeps it on
// disk as it arrives, and the next start asks whether to keep it and moves it
// into the recordings folder.
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import {
  HOST_BINARY, captureToasts, clickElement, hostTestsRun, penStroke, startDisplay, startHost, waitForBoard,
  type HostSession, type VirtualDisplay,
} from './host-session';
import { wave } from './input';
import { frameAt, probeVideo } from './video-probe';
import { waitForWindow, x11 } from './x11';

const available = hostTestsRun();
if (!available) console.warn(`host recording spool tests skipped: ${HOST_BINARY} does not exist (make host builds it)`);

describe.skipIf(!available)('a recording when the desktop host is killed', () => {
  const home = mkdtempSync(join(tmpdir(), 'quillex-host-spool-'));
  const videos = join(home, 'videos');
  const profileDir = join(home, 'profile');
  const spoolFolder = join(profileDir, 'host', 'recording-spool');
  mkdirSync(videos, { recursive: true });
  mkdirSync(join(home, 'config'));
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${videos}"\n`);
  const env = { QTWEBENGINE_CHROMIUM_FLAGS: '--use-fake-device-for-media-stream', XDG_CONFIG_HOME: join(home, 'config') };
  let display: VirtualDisplay | undefined;
  let host: HostSession | undefined;
  afterAll(async () => {
    if (host && host.child.exitCode === null) host.child.kill('SIGKILL');
    await display?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  it('is offered back at the next start and lands in the recordings folder', async () => {
    display = await startDisplay();
    host = await startHost({ display: display.display, profileDir, env });
    let page = await host.page();
    await waitForBoard(page);
    await captureToasts(page);
    await page.evaluate(`(() => { window.quillexApp.hardwareEncoderPreference = 'software'; })()`);
    await clickElement(page, 'recordDockBtn');
    await clickElement(page, 'recordBtn');
    await page.waitFor(`window.quillexApp.mediaRecorder?.state === 'recording'`, 20_000).catch(async (error) => {
      throw new Error(`${String(error)}; messages: ${JSON.stringify(await page.evaluate('window.__toasts'))}`);
    });
    const box = await page.evaluate<{ x: number; y: number }>(`(() => { const r = document.getElementById('liveCanvas').getBoundingClientRect(); return { x: r.left, y: r.top }; })()`);
    await penStroke(page, wave(box.x + 100, box.y + 200, 300));
    // A few of the recorder's one-second pieces reach the spool.
    const spooled = () => (existsSync(spoolFolder) ? readdirSync(spoolFolder).map((name) => statSync(join(spoolFolder, name)).size) : []);
    const deadline = Date.now() + 20_000;
    while (Date.now() < deadline && !(spooled()[0] > 20_000)) await new Promise((done) => setTimeout(done, 200));
    await new Promise((done) => setTimeout(done, 1500));
    host.child.kill('SIGKILL');
    await new Promise((done) => host!.child.once('exit', done));
    const [kept] = spooled();
    expect(kept).toBeGreaterThan(20_000);

    host = await startHost({ display: display.display, profileDir, env });
    page = await host.page();
    const main = await waitForWindow(display.display, 'main window', (w) => w.pid === host!.child.pid && w.transientFor === null);
    const question = await waitForWindow(display.display, 'the question', (w) => w.transientFor === main.id && w.title === '恢复录制', 40_000);
    await waitForBoard(page);
    await captureToasts(page);
    await x11(display.display, 'key', String(question.id), 'Return');
    await page.waitFor(`window.__toasts.some((text) => text.startsWith('已恢复上次未正常结束的录制：'))`, 30_000);

    const recovered = readdirSync(videos).filter((name) => name.endsWith('.webm'));
    expect(recovered).toHaveLength(1);
    expect(recovered[0]).toMatch(/^Velmoran白板录制-恢复-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.webm$/);
    expect(statSync(join(videos, recovered[0])).size).toBe(kept);
    expect(readdirSync(spoolFolder)).toEqual([]);
    // What reached the disk before the kill plays: the recorder's pieces make one stream.
    const video = await probeVideo(join(videos, recovered[0]));
    expect(video.video).toMatchObject({ width: 1920, height: 1080 });
    expect((await frameAt(join(videos, recovered[0]), 1)).width).toBe(1920);
  });
});
