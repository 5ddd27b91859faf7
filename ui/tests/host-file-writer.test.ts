import { describe, expect, it, vi } from 'vitest';
import { uploadFailureMessage, writeBytesToPath, type FileWriterDeps } from '../src/host/file-writer';

function deps(response: Response | Error, url = 'http://127.0.0.1:4000/upload/abc'): FileWriterDeps & {
  call: ReturnType<typeof vi.fn>;
  fetch: ReturnType<typeof vi.fn>;
} {
  return {
    call: vi.fn().mockResolvedValue({ url }),
    fetch: vi.fn(() => (response instanceof Error ? Promise.reject(response) : Promise.resolve(response))),
  } as never;
}

describe('writeBytesToPath', () => {
  it('asks for an address for the path, then PUTs the blob there', async () => {
    const fake = deps(new Response(null, { status: 204 }));
    const blob = new Blob([new Uint8Array([1, 2, 3])]);
    await writeBytesToPath('/home/u/Videos/a.webm', blob, fake);
    expect(fake.call).toHaveBeenCalledWith('write_file_begin', { path: '/home/u/Videos/a.webm', size: 3 });
    const [url, init] = fake.fetch.mock.calls[0] as [string, RequestInit];
    expect(url).toBe('http://127.0.0.1:4000/upload/abc');
    expect(init.method).toBe('PUT');
    expect(init.body).toBe(blob);
  });

  it('rejects with the host text when the write fails', async () => {
    const fake = deps(new Response('cannot write /x/a.png: Permission denied', { status: 500 }));
    await expect(writeBytesToPath('/x/a.png', new Blob(['x']), fake)).rejects.toThrow(
      'cannot write /x/a.png: Permission denied',
    );
  });

  it('rejects when the transfer breaks off', async () => {
    const fake = deps(new TypeError('Failed to fetch'));
    await expect(writeBytesToPath('/x/a.png', new Blob(['x']), fake)).rejects.toThrow(
      'writing /x/a.png failed: Failed to fetch',
    );
  });

  it('passes on a refusal of the host and sends nothing', async () => {
    const fake = deps(new Response(null, { status: 204 }));
    fake.call.mockRejectedValue(new Error('the folder "/gone" does not exist'));
    await expect(writeBytesToPath('/gone/a.png', new Blob(['x']), fake)).rejects.toThrow('does not exist');
    expect(fake.fetch).not.toHaveBeenCalled();
  });

  it('rejects when the host answers no address', async () => {
    const fake = deps(new Response(null, { status: 204 }), '');
    await expect(writeBytesToPath('/x/a.png', new Blob(['x']), fake)).rejects.toThrow('gave no address');
  });
});

describe('uploadFailureMessage', () => {
  it('prefers the host text and falls back to the status', () => {
    expect(uploadFailureMessage('/a', 500, ' disk full \n')).toBe('disk full');
    expect(uploadFailureMessage('/a', 403, '')).toBe('writing /a failed (HTTP 403)');
  });
});
