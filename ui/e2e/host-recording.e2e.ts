// Recording in the desktop host, whose web-view records WebM only: with the
// software encoder preferred the WebM lands in the recording folder with its
// length written in; with MP4 preferred the host turns it into an MP4 with
// H.264 beside it. The host's Chromium is given its test camera and
// microphone, as a user's machine gives real ones.
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { HOST_BINARY, captureToasts, clickElement, hostTestsRun, penStroke, type DevToolsPage } from './host-session';
import { useHostBoard } from './host-board';
import { wave } from './input';
import { frameAt, probeVideo } from './video-probe';

const available = hostTestsRun();
if (!available) console.warn(`host recording tests skipped: ${HOST_BINARY} does not exist (make host builds it)`);

describe.skipIf(!available)('recording in the desktop host', () => {
  const home = mkdtempSync(join(tmpdir(), 'quillex-host-recording-'));
  // A folder inside the user's Videos folder, where the host lets the page write.
  const videos = join(home, 'videos');
  const folder = join(videos, 'lessons');
  mkdirSync(folder, { recursive: true });
  mkdirSync(join(home, 'config'));
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${videos}"\n`);
  const hostBoard = useHostBoard({
    env: { QTWEBENGINE_CHROMIUM_FLAGS: '--use-fake-device-for-media-stream', XDG_CONFIG_HOME: join(home, 'config') },
  });
  afterAll(() => rmSync(home, { recursive: true, force: true }));
  let page: DevToolsPage;

  const toasts = () => page.evaluate<string[]>('window.__toasts');
  const waitForToast = async (start: string, timeoutMs = 60_000) => {
    await page.waitFor(`window.__toasts.some((text) => text.startsWith(${JSON.stringify(start)}))`, timeoutMs).catch(async (error) => {
      throw new Error(`${String(error)}; messages: ${JSON.stringify(await toasts())}`);
    });
    return (await toasts()).find((text) => text.startsWith(start))!;
  };

  /** Records about `seconds` with the pen writing meanwhile; answers the wall-clock length. */
  async function record(preference: string, seconds: number): Promise<number> {
    await page.evaluate(`(() => {
      window.__toasts.length = 0;
      const app = window.quillexApp;
      app.hardwareEncoderPreference = ${JSON.stringify(preference)};
      app.outputPaths.recording = ${JSON.stringify(folder)};
      app.savePreferences();
    })()`);
    await clickElement(page, 'recordBtn');
    await page.waitFor(`window.quillexApp.mediaRecorder?.state === 'recording'`, 20_000);
    const startedAt = Date.now();
    const box = await page.evaluate<{ x: number; y: number }>(`(() => { const r = document.getElementById('liveCanvas').getBoundingClientRect(); return { x: r.left, y: r.top }; })()`);
    await penStroke(page, wave(box.x + 100, box.y + 200, 500));
    await new Promise((done) => setTimeout(done, Math.max(0, seconds * 1000 - (Date.now() - startedAt))));
    await clickElement(page, 'recordBtn');
    return (Date.now() - startedAt) / 1000;
  }

  it('saves a WebM with its length into the recording folder without a dialog', async () => {
    page = await hostBoard.open();
    await captureToasts(page);
    // The settings show what the host found on this machine (no hardware encoder under Xvfb).
    await clickElement(page, 'settingsBtn');
    await page.waitFor(`!document.getElementById('hardwareEncodingSettings').hidden`);
    await page.waitFor(`window.quillexApp.hardwareEncoderStatus.available !== null`, 20_000);
    expect(await page.evaluate(`[...document.getElementById('hardwareEncoderSelect').options].map((o) => [o.value, o.disabled])`)).toEqual([
      ['auto', false], ['nvidia', true], ['amd', true], ['intel', true], ['software', false],
    ]);
    expect(await page.evaluate(`document.getElementById('hardwareEncodingStatus').textContent`)).toBe(
      await page.evaluate(`window.quillexApp.hardwareEncoderStatus.message || '未检测到硬件编码器，将自动回退浏览器编码'`),
    );
    await page.evaluate(`document.getElementById('settingsDialog').close()`);
    await clickElement(page, 'recordDockBtn');
    expect(await page.evaluate('window.quillexApp.mediaRecorder?.mimeType ?? null')).toBe(null);
    const seconds = await record('software', 3);
    const message = await waitForToast('录制完成');
    const files = readdirSync(folder);
    expect(files).toHaveLength(1);
    expect(files[0]).toMatch(/^未命名手稿-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.webm$/);
    expect(message).toBe(`录制完成，已保存到 ${join(folder, files[0])}`);
    const facts = await probeVideo(join(folder, files[0]));
    expect(facts.video).toMatchObject({ width: 1920, height: 1080 });
    expect(facts.audio).not.toBeNull();
    // The web-view writes no length; the board writes it in.
    expect(Math.abs(facts.duration - seconds) / seconds).toBeLessThan(0.1);
    expect((await frameAt(join(folder, files[0]), facts.duration / 2, { seek: true })).width).toBe(1920);
    expect(await page.evaluate('window.quillexApp.isRecording()')).toBe(false);
  });

  it('turns the recording into an MP4 with H.264 when MP4 is preferred, leaving no WebM behind', async () => {
    for (const name of readdirSync(folder)) rmSync(join(folder, name));
    const seconds = await record('auto', 3);
    const message = await waitForToast('录制完成', 120_000);
    const files = readdirSync(folder);
    expect(files).toHaveLength(1);
    expect(files[0]).toMatch(/\.mp4$/);
    expect(message).toBe(`录制完成，已保存到 ${join(folder, files[0])}`);
    const facts = await probeVideo(join(folder, files[0]));
    expect(facts.formatName).toContain('mp4');
    expect(facts.video).toMatchObject({ codec: 'h264', width: 1920, height: 1080 });
    expect(facts.audio?.codec).toBe('aac');
    expect(Math.abs(facts.duration - seconds) / seconds).toBeLessThan(0.1);
  }, 180_000);
});
