// The Debian package as a user gets it (make package): what it carries and
// depends on, and its program, unpacked into a temporary root and started
// under Xvfb, bringing up the board and keeping a pen stroke across a restart.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, describe, expect, it } from 'vitest';
import {
  HOST_REQUIRED,
  penStroke,
  startDisplay,
  startHost,
  waitForBoard,
  type HostSession,
  type VirtualDisplay,
} from './host-session';
import { wave } from './input';

const PACKAGE_FOLDER = fileURLToPath(new URL('../../build/release-host', import.meta.url));
const packageFile = (() => {
  const name = existsSync(PACKAGE_FOLDER) ? readdirSync(PACKAGE_FOLDER).find((file) => /^quillex_.*\.deb$/.test(file)) : undefined;
  return name ? join(PACKAGE_FOLDER, name) : null;
})();
if (!packageFile && !HOST_REQUIRED) console.warn(`package tests skipped: no quillex_*.deb in ${PACKAGE_FOLDER} (make package builds it)`);

const ICON_SIZES = [16, 24, 32, 48, 64, 128, 256, 512];

describe.skipIf(!packageFile && !HOST_REQUIRED)('the Debian package', () => {
  const root = mkdtempSync(join(tmpdir(), 'quillex-package-'));
  let display: VirtualDisplay | undefined;
  const hosts: HostSession[] = [];
  afterAll(async () => {
    for (const host of hosts.splice(0)) await host.stop();
    await display?.stop();
    rmSync(root, { recursive: true, force: true });
  });

  const deb = () => {
    if (!packageFile) throw new Error(`no quillex_*.deb in ${PACKAGE_FOLDER}: make package builds it`);
    return packageFile;
  };

  it('carries the program, its desktop entry and icons, and depends on the Qt it was built with', () => {
    const files = execFileSync('dpkg-deb', ['--contents', deb()], { encoding: 'utf8' });
    const paths = files.split('\n').map((line) => line.split(/\s+/).pop());
    expect(paths).toContain('./usr/bin/quillex');
    expect(paths).toContain('./usr/share/applications/quillex.desktop');
    for (const size of ICON_SIZES) expect(paths).toContain(`./usr/share/icons/hicolor/${size}x${size}/apps/quillex.png`);
    // Nothing but the program, its entry and its icons.
    const installed = paths.filter((path) => path && !path.endsWith('/'));
    expect(installed).toHaveLength(2 + ICON_SIZES.length);

    const depends = execFileSync('dpkg-deb', ['--field', deb(), 'Depends'], { encoding: 'utf8' });
    expect(depends).toMatch(/libqt6webenginewidgets6/);
    expect(depends).toMatch(/libc6/);
    const version = readFileSync(fileURLToPath(new URL('../index.html', import.meta.url)), 'utf8').match(/velmoran-whiteboard-version" content="([^"]+)"/)?.[1];
    expect(execFileSync('dpkg-deb', ['--field', deb(), 'Version'], { encoding: 'utf8' }).trim()).toBe(version);
  });

  it('unpacked, starts the board and keeps a pen stroke across a restart', async () => {
    execFileSync('dpkg-deb', ['--extract', deb(), root]);
    const entry = readFileSync(join(root, 'usr/share/applications/quillex.desktop'), 'utf8');
    expect(entry).toMatch(/^Name=Velmoran白板$/m);
    expect(entry).toMatch(/^Exec=quillex$/m);

    const binary = join(root, 'usr/bin/quillex');
    const profileDir = join(root, 'profile');
    display = await startDisplay();
    const first = await startHost({ display: display.display, profileDir, binary });
    hosts.push(first);
    const page = await first.page();
    await waitForBoard(page);
    const box = await page.evaluate<{ x: number; y: number }>(
      `(() => { const r = document.getElementById('liveCanvas').getBoundingClientRect(); return { x: r.x, y: r.y }; })()`,
    );
    await penStroke(page, wave(box.x + 300, box.y + 250, 400, 30));
    await page.waitFor(
      `window.quillexApp.page.strokes.length === 1 && document.getElementById('saveState').textContent === '已保存到本机' &&
       window.quillexApp.savesInFlight === 0 && window.quillexApp.saveTimer === 0`,
    );
    const id = await page.evaluate<string>('window.quillexApp.page.strokes[0].id');
    await hosts.shift()!.stop();

    const second = await startHost({ display: display.display, profileDir, binary });
    hosts.push(second);
    const again = await second.page();
    await waitForBoard(again);
    await again.waitFor('window.quillexApp.page.strokes.length > 0');
    expect(await again.evaluate<string[]>('window.quillexApp.page.strokes.map((s) => s.id)')).toEqual([id]);
  }, 120_000);
});
