// Writing a blob to a file through the desktop host. Recordings reach
// hundreds of MB, too much for one message of the host's channel, so the
// bytes travel differently: the host hands out a one-time loopback address
// for the path ("write_file_begin"), and the blob is PUT there. Chromium
// streams it from its blob store; the host writes it to a temporary file
// beside the target and puts it in place only when every byte arrived, so a
// failed write leaves an existing file untouched (create or replace).
import { callHost } from './bridge';

export interface FileWriterDeps {
  call: <T>(operation: string, args: object) => Promise<T>;
  fetch: (url: string, init: RequestInit) => Promise<Response>;
}

const defaultDeps: FileWriterDeps = {
  call: callHost,
  fetch: (url, init) => fetch(url, init),
};

/** The error text of a failed upload: the host's own words when it sent any. */
export function uploadFailureMessage(path: string, status: number, body: string): string {
  const text = body.trim();
  return text !== '' ? text : `writing ${path} failed (HTTP ${status})`;
}

/** Writes the blob's bytes to the absolute path, creating or replacing the file. */
export async function writeBytesToPath(path: string, data: Blob, deps: FileWriterDeps = defaultDeps): Promise<void> {
  const { url } = await deps.call<{ url: string }>('write_file_begin', { path, size: data.size });
  await putBytes(url, data, path, deps);
}

/** Sends the blob to an address the host handed out for one write; `what` names the target in errors. */
export async function putBytes(url: unknown, data: Blob, what: string, deps: FileWriterDeps = defaultDeps): Promise<void> {
  if (typeof url !== 'string' || url === '') throw new Error(`writing ${what} failed: the host gave no address`);
  let response: Response;
  try {
    response = await deps.fetch(url, {
      method: 'PUT',
      body: data,
      headers: { 'Content-Type': 'application/octet-stream' },
      cache: 'no-store',
      credentials: 'omit',
    });
  } catch (error) {
    throw new Error(`writing ${what} failed: ${error instanceof Error ? error.message : String(error)}`);
  }
  if (!response.ok) {
    const body = await response.text().catch(() => '');
    throw new Error(uploadFailureMessage(what, response.status, body));
  }
}
