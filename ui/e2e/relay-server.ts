// The real relay and page server (quillex-server) on loopback, for the
// overlay tests: the board and the overlay view load the built page from it
// under two host names, 127.0.0.1 and localhost, which are two origins as the
// desktop host and OBS are.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const SERVER_BINARY =
  process.env.QUILLEX_SERVER_BIN ?? fileURLToPath(new URL('../../build/test/server/quillex-server', import.meta.url));
const DIST = fileURLToPath(new URL('../dist', import.meta.url));

export const serverBuilt = (): boolean => existsSync(SERVER_BINARY);

export interface RelayServer {
  /** http://127.0.0.1:port */
  origin: string;
  port: number;
  child: ChildProcess;
  stop(): Promise<void>;
}

/** Starts quillex-server on a free port; with `assets`, it also serves the built page. */
export async function startRelayServer({ assets = true, extraArgs = [] as string[] } = {}): Promise<RelayServer> {
  const args = ['--port', '0', '--rate', '0', ...(assets ? ['--assets', DIST] : []), ...extraArgs];
  const child = spawn(SERVER_BINARY, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  const origin = await new Promise<string>((resolve, reject) => {
    let text = '';
    const seen = (chunk: Buffer) => {
      text += chunk.toString();
      const match = /http:\/\/127\.0\.0\.1:\d+/.exec(text);
      if (match) resolve(match[0]);
    };
    child.stdout!.on('data', seen);
    child.stderr!.on('data', seen);
    child.once('exit', (code) => reject(new Error(`quillex-server ended (${code}): ${text}`)));
  });
  return {
    origin,
    port: Number(new URL(origin).port),
    child,
    stop: () =>
      new Promise<void>((done) => {
        if (child.exitCode !== null) return done();
        child.once('exit', () => done());
        child.kill('SIGTERM');
      }),
  };
}
