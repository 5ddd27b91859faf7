// What a document the user imports could do in the desktop host if it ever
// ran script in a frame of the page: reach nothing of the host from any
// frame, write nowhere the user did not choose, convert (and so remove) no
// file the board did not write. And what a kill leaves behind: nothing, once
// the program has started again.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, describe, expect, it } from 'vitest';
import {
  ASSET_ORIGIN,
  HOST_BINARY,
  callHostFromTest,
  clickElement,
  hostTestsRun,
  runWithHost,
  startDisplay,
  startHost,
  waitForBoard,
  type DevToolsPage,
  type HostSession,
  type VirtualDisplay,
} from './host-session';

const available = hostTestsRun();
if (!available) console.warn(`host security tests skipped: ${HOST_BINARY} does not exist (make host builds it)`);

const OUTSIDE = '只能保存到你选择的保存目录或保存位置，或系统的视频、下载文件夹';

interface ExecutionContext {
  id: number;
  auxData?: { frameId?: string; isDefault?: boolean };
}

interface FrameTree {
  frame: { id: string; name?: string; url: string };
  childFrames?: FrameTree[];
}

/** The frames of the page by name, each with the id of its page's script context. */
async function frameContexts(page: DevToolsPage, names: string[]): Promise<Map<string, number>> {
  const contexts: ExecutionContext[] = [];
  page.on<{ context: ExecutionContext }>('Runtime.executionContextCreated', ({ context }) => contexts.push(context));
  await page.send('Runtime.enable');
  const { frameTree } = await page.send<{ frameTree: FrameTree }>('Page.getFrameTree');
  const found = new Map<string, number>();
  for (const name of names) {
    const frame = frameTree.childFrames?.find((child) => child.frame.name === name);
    const context = contexts.find((c) => c.auxData?.frameId === frame?.frame.id && c.auxData?.isDefault);
    if (!context) throw new Error(`no script context for the frame ${name}`);
    found.set(name, context.id);
  }
  return found;
}

/** Evaluates in one frame's own script context; answers the JSON value. */
async function evaluateIn<T>(page: DevToolsPage, contextId: number, expression: string): Promise<T> {
  const answer = await page.send<{ result: { value?: unknown }; exceptionDetails?: { text: string } }>('Runtime.evaluate', {
    expression,
    contextId,
    awaitPromise: true,
    returnByValue: true,
  });
  if (answer.exceptionDetails) throw new Error(answer.exceptionDetails.text);
  return answer.result.value as T;
}

/** A WebM of `seconds` made by ffmpeg, as the web-view's recorder writes them (VP8). */
function makeWebm(path: string, seconds: number): Buffer {
  execFileSync('ffmpeg', [
    '-hide_banner', '-nostdin', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `testsrc2=s=640x360:r=30:d=${seconds}`,
    '-c:v', 'libvpx', '-deadline', 'realtime', '-b:v', '1M', path,
  ]);
  return readFileSync(path);
}

/** PUTs bytes to an address the host handed out, as the page's file writer does. */
async function upload(url: string, bytes: Buffer): Promise<number> {
  const response = await fetch(url, { method: 'PUT', body: new Uint8Array(bytes), headers: { Origin: ASSET_ORIGIN } });
  return response.status;
}

const running = (host: HostSession) => host.child.exitCode === null && host.child.signalCode === null;

async function kill(host: HostSession): Promise<void> {
  if (!running(host)) return;
  const ended = new Promise((done) => host.child.once('exit', done));
  host.child.kill('SIGKILL');
  await ended;
}

async function until(check: () => boolean, what: string, timeoutMs = 30_000): Promise<void> {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 20));
  }
}

describe.skipIf(!available)('the desktop host and what a frame of the page could do', () => {
  const home = mkdtempSync(join(tmpdir(), 'quillex-host-security-'));
  const downloads = join(home, 'downloads');
  const elsewhere = join(home, 'elsewhere');
  const profileDir = join(home, 'profile');
  for (const folder of [downloads, elsewhere, profileDir, join(home, 'config')]) mkdirSync(folder);
  writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  // The system's opener, which records what it was asked to open.
  const opened = join(home, 'opened.txt');
  mkdirSync(join(home, 'bin'));
  writeFileSync(join(home, 'bin', 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${opened}'\n`, { mode: 0o755 });
  const env = { XDG_CONFIG_HOME: join(home, 'config'), PATH: `${join(home, 'bin')}:${process.env.PATH ?? ''}` };

  let display: VirtualDisplay;
  const hosts: HostSession[] = [];
  async function open(): Promise<{ host: HostSession; page: DevToolsPage }> {
    display ??= await startDisplay();
    const host = await startHost({ display: display.display, profileDir, env });
    hosts.push(host);
    const page = await host.page();
    await waitForBoard(page);
    return { host, page };
  }

  afterEach(async () => {
    for (const host of hosts.splice(0)) await kill(host);
  });
  afterAll(async () => {
    await display?.stop();
    rmSync(home, { recursive: true, force: true });
  });

  it('no frame inside the page reaches the host or its transport, whatever its origin', async () => {
    const { page } = await open();
    await page.evaluate(`Promise.all([
      ['same-origin', (frame) => { frame.src = '/manifest.json'; }],
      ['srcdoc', (frame) => { frame.srcdoc = '<p>a document</p>'; }],
      ['blank', (frame) => { frame.src = 'about:blank'; }],
    ].map(([name, set]) => new Promise((loaded) => {
      const frame = document.createElement('iframe');
      frame.name = name;
      frame.addEventListener('load', loaded, { once: true });
      set(frame);
      document.body.append(frame);
    }))).then(() => true)`);
    const frames = await frameContexts(page, ['same-origin', 'srcdoc', 'blank']);

    const reach = `(() => {
      const look = (w) => ({
        host: typeof w.__quillexHost,
        names: Object.getOwnPropertyNames(w).filter((name) => /host/i.test(name) && /quillex/i.test(name)),
        send: typeof (w.qt && w.qt.webChannelTransport && w.qt.webChannelTransport.send),
      });
      return { top: look(top), parent: look(parent), own: look(window) };
    })()`;
    const nothing = { host: 'undefined', names: [], send: 'undefined' };
    for (const [name, context] of frames) {
      const seen = await evaluateIn<Record<string, typeof nothing>>(page, context, reach);
      expect(seen.top, name).toEqual(nothing);
      expect(seen.parent, name).toEqual(nothing);
      // Qt gives no frame but the page a transport of its own (and would drop what one sent).
      expect(seen.own, name).toEqual(nothing);
    }

    // Nor can a frame put its own transport in place of the page's: the board's calls still reach the host.
    await evaluateIn(page, frames.get('srcdoc')!, `(() => {
      try { top.qt.webChannelTransport = { send() {}, onmessage: null }; } catch (error) { /* frozen */ }
      try { top.qt = {}; } catch (error) { /* frozen */ }
      return true;
    })()`);
    expect(await callHostFromTest<{ path: string }>(page, 'downloads_folder')).toEqual({ path: downloads });
  });

  it('still hands a link meant for a new window to the system browser', async () => {
    const { page } = await open();
    // The injected link script took the host before the page's bridge module took the offer away.
    await page.evaluate(`(() => {
      const link = document.createElement('a');
      link.id = 'webLink';
      link.href = 'https://example.com/lesson-notes';
      link.target = '_blank';
      link.textContent = '课堂笔记';
      Object.assign(link.style, { position: 'fixed', left: '400px', top: '300px', zIndex: 100000, fontSize: '40px' });
      document.body.append(link);
      return true;
    })()`);
    await clickElement(page, 'webLink');
    await expect.poll(() => (existsSync(opened) ? readFileSync(opened, 'utf8') : '')).toBe('https://example.com/lesson-notes\n');
    expect(await page.evaluate('location.href')).toBe(`${ASSET_ORIGIN}/index.html`);
  });

  it('writes only where the user chose, after resolving ".." and links', async () => {
    const { page } = await open();
    symlinkSync(elsewhere, join(downloads, 'link-out'));
    symlinkSync('/dev/null', join(downloads, 'null.png'));
    const begin = (path: string) =>
      callHostFromTest<{ url: string }>(page, 'write_file_begin', { path }).then(
        () => 'allowed',
        (error: Error) => error.message,
      );
    const refused: [string, string][] = [
      [join(elsewhere, 'autostart.desktop'), OUTSIDE],
      [join(downloads, '..', 'elsewhere', '.profile'), OUTSIDE],
      [join(downloads, 'link-out', 'a.png'), OUTSIDE],
      [join(profileDir, 'host', 'write-permissions.ini'), OUTSIDE],
      [join(downloads, 'null.png'), '是一个链接，不能作为文件保存'],
      ['/dev/null', OUTSIDE],
    ];
    for (const [path, reason] of refused) expect(await begin(path), path).toContain(reason);
    expect(readdirSync(elsewhere)).toEqual([]);

    const { url } = await callHostFromTest<{ url: string }>(page, 'write_file_begin', { path: join(downloads, 'lesson.png') });
    expect(await upload(url, Buffer.from('png bytes'))).toBe(204);
    expect(readFileSync(join(downloads, 'lesson.png'), 'utf8')).toBe('png bytes');
  });

  it('converts only a recording it finished writing, and the page hears the progress', async () => {
    const { page } = await open();
    const folder = join(downloads, 'converted');
    mkdirSync(folder);
    const made = makeWebm(join(home, 'made.webm'), 6);
    // A recording the board did not write is refused and stays.
    const foreign = join(folder, 'foreign.webm');
    writeFileSync(foreign, made);
    const refusal = await callHostFromTest(page, 'convert_recording_to_mp4', { path: foreign }).catch((e: Error) => e.message);
    expect(refusal).toBe(`转换 MP4 失败，已保留 WebM 文件：只能转换本次录制并已保存完成的文件：${foreign}`);
    expect(existsSync(foreign)).toBe(true);

    const path = join(folder, '课堂.webm');
    const { url } = await callHostFromTest<{ url: string }>(page, 'write_file_begin', { path, size: made.length });
    expect(await upload(url, made)).toBe(204);
    const { progress, result } = await runWithHost<{ progress: unknown[]; result: { path: string; mode: string } }>(
      page,
      `function (path) {
        const progress = [];
        const off = this.on('recording-conversion-progress', (payload) => progress.push(payload));
        return this.invoke('convert_recording_to_mp4', { path, encoderPreference: 'software' })
          .then((result) => ({ progress, result }))
          .finally(off);
      }`,
      [path],
    );
    expect(result).toMatchObject({ path: join(folder, '课堂.mp4'), mode: 'transcode' });
    expect(readdirSync(folder).sort()).toEqual(['foreign.webm', '课堂.mp4']);
    // Each event is an object the page can read, and the fractions climb to 1.
    expect(progress.length).toBeGreaterThan(1);
    const fractions = progress.map((event) => (event as { path: string; progress: number }));
    for (const event of fractions) expect(event.path).toBe(path);
    const values = fractions.map((event) => event.progress);
    expect(values).toEqual([...values].sort((a, b) => a - b));
    expect(values.at(-1)).toBe(1);
  });

  it('a kill during an upload or a conversion leaves nothing once the program started again', async () => {
    const first = await open();
    const folder = join(downloads, 'killed');
    mkdirSync(folder);
    const webm = makeWebm(join(home, 'long.webm'), 30);
    const recording = join(folder, 'long.webm');
    const { url } = await callHostFromTest<{ url: string }>(first.page, 'write_file_begin', { path: recording });
    expect(await upload(url, webm)).toBe(204);
    const converting = callHostFromTest(first.page, 'convert_recording_to_mp4', { path: recording, encoderPreference: 'software' })
      .catch(() => 'ended');

    // An upload of 8 MB of which only the first arrives before the kill.
    const partial = join(folder, 'export.png');
    const ticket = new URL((await callHostFromTest<{ url: string }>(first.page, 'write_file_begin', { path: partial })).url);
    const socket = connect(Number(ticket.port), '127.0.0.1');
    socket.on('error', () => undefined);
    socket.write(`PUT ${ticket.pathname} HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: ${ASSET_ORIGIN}\r\nContent-Length: ${8 << 20}\r\n\r\n`);
    socket.write(Buffer.alloc(1 << 20, 7));

    const leftovers = () => readdirSync(folder).filter((name) => name.endsWith('.part'));
    await until(() => leftovers().some((name) => name.startsWith('long.mp4.')) && leftovers().some((name) => name.startsWith('export.png.')),
      'the conversion and the upload to write their temporary files');
    await kill(first.host);
    void converting;
    socket.destroy();
    expect(leftovers()).toHaveLength(2);

    const second = await open();
    expect(leftovers()).toEqual([]);
    expect(readdirSync(folder)).toEqual(['long.webm']);
    expect(second.host.output()).toContain('removed the leftover');
  });
});
