// A copy on disk of the recording in progress, kept by the desktop host. The
// recorder's data otherwise lives only in the page's memory until the stop,
// so a crash or a kill would lose the whole recording. Each piece the
// recorder hands over is appended to the host's spool file as it arrives; a
// recording that ends normally removes its spool, and one that never ended is
// offered back at the next start.
import { callHost } from './bridge';
import { putBytes } from './file-writer';

type Call = <T>(operation: string, args?: object) => Promise<T>;
type Put = (url: unknown, data: Blob, what: string) => Promise<void>;

export interface SpoolDeps {
  call: Call;
  put: Put;
  warn(message: string, error: unknown): void;
}

const defaultDeps: SpoolDeps = {
  call: callHost,
  put: (url, data, what) => putBytes(url, data, what),
  warn: (message, error) => console.warn(message, error),
};

/** A recording the host kept from a run that never ended. */
export interface LeftoverRecording {
  id: string;
  size: number;
  /** The recording's own kind, as it was begun. */
  extension: 'webm' | 'mkv' | 'mp4';
  /** When its last piece was written, ms since the epoch. */
  modified: number;
}

/**
 * Appends the pieces of one recording to a spool file, strictly in order.
 * The spool is a safety net: when the host cannot keep it, the recording
 * goes on in memory as before and the spool is given up (once, quietly).
 */
export class RecordingSpool {
  private id: string | null = null;
  private failed = false;
  private tail: Promise<void>;

  constructor(extension: string, private readonly deps: SpoolDeps = defaultDeps) {
    this.tail = deps
      .call<{ id?: unknown }>('recording_spool_begin', { extension })
      .then((answer) => {
        if (typeof answer?.id !== 'string' || answer.id === '') throw new Error('the host gave no spool');
        this.id = answer.id;
      })
      .catch((error: unknown) => this.giveUp(error));
  }

  /** Queues the piece behind the ones before it. */
  append(piece: Blob): void {
    if (this.failed || piece.size === 0) return;
    this.tail = this.tail.then(async () => {
      if (this.failed || this.id === null) return;
      try {
        const { url } = await this.deps.call<{ url?: unknown }>('recording_spool_append', { id: this.id, size: piece.size });
        await this.deps.put(url, piece, 'the recording spool');
      } catch (error) {
        this.giveUp(error);
      }
    });
  }

  /** The recording was handled (saved, downloaded or declined): its spool goes once every piece has landed. */
  async discard(): Promise<void> {
    await this.tail;
    const id = this.id;
    this.id = null;
    if (id === null) return;
    await this.deps.call('recording_spool_discard', { id }).catch((error: unknown) => this.deps.warn('Removing the recording spool failed', error));
  }

  private giveUp(error: unknown): void {
    if (this.failed) return;
    this.failed = true;
    this.deps.warn('The recording is no longer copied to disk as it arrives', error);
  }
}

/** The spools of recordings that never ended, oldest first; none when the host cannot tell. */
export async function findLeftoverRecordings(call: Call = callHost): Promise<LeftoverRecording[]> {
  const answer = await call<{ spools?: unknown }>('recording_spool_list').catch(() => null);
  if (!Array.isArray(answer?.spools)) return [];
  return (answer.spools as unknown[])
    .filter((spool): spool is LeftoverRecording => {
      const { id, size, modified, extension } = (spool ?? {}) as Partial<LeftoverRecording>;
      return typeof id === 'string' && id !== '' && typeof size === 'number' && size > 0 && typeof modified === 'number' &&
        (extension === 'webm' || extension === 'mkv' || extension === 'mp4');
    })
    .sort((a, b) => a.modified - b.modified);
}

/** Moves a leftover recording to `path` (a folder the user chose, or a name the save dialog answered); answers where it landed. */
export async function recoverLeftoverRecording(id: string, path: string, call: Call = callHost): Promise<string> {
  const answer = await call<{ path?: unknown }>('recording_spool_recover', { id, path });
  return typeof answer?.path === 'string' && answer.path !== '' ? answer.path : path;
}

/** Removes a leftover recording the user does not want. */
export function discardLeftoverRecording(id: string, call: Call = callHost): Promise<unknown> {
  return call('recording_spool_discard', { id });
}
