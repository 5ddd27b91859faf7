import { afterEach, describe, expect, it, vi } from 'vitest';
import { callHost, isHostRuntime, onHostEvent, type HostBridge } from '../src/host/bridge';

function installBridge(bridge: HostBridge | object | undefined): void {
  (globalThis as { __quillexHost?: unknown }).__quillexHost = bridge;
}

afterEach(() => installBridge(undefined));

describe('host bridge', () => {
  it('detects the host by its bridge object', () => {
    expect(isHostRuntime()).toBe(false);
    installBridge({ invoke: vi.fn(), on: vi.fn() });
    expect(isHostRuntime()).toBe(true);
  });

  it('ignores something that is not a bridge', () => {
    installBridge({ invoke: 'no' });
    expect(isHostRuntime()).toBe(false);
  });

  it('passes the operation and arguments and resolves with the answer', async () => {
    const invoke = vi.fn().mockResolvedValue({ path: '/home/u/Videos' });
    installBridge({ invoke, on: vi.fn() });
    await expect(callHost<{ path: string }>('videos_folder')).resolves.toEqual({ path: '/home/u/Videos' });
    expect(invoke).toHaveBeenCalledWith('videos_folder', {});
    await callHost('message_box', { text: 'x' });
    expect(invoke).toHaveBeenLastCalledWith('message_box', { text: 'x' });
  });

  it('rejects with an Error carrying the host text', async () => {
    installBridge({ invoke: vi.fn().mockRejectedValue('HTTP 404'), on: vi.fn() });
    const failure = await callHost('fetch_update_manifest').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe('HTTP 404');
  });

  it('rejects, never throws, without the host or when the call throws', async () => {
    await expect(callHost('videos_folder')).rejects.toThrow('the desktop host is not available');
    installBridge({ invoke: () => { throw new TypeError('cyclic'); }, on: vi.fn() });
    await expect(callHost('message_box', {})).rejects.toThrow('cyclic');
  });

  it('subscribes to host events and unsubscribes', () => {
    const off = vi.fn();
    const on = vi.fn().mockReturnValue(off);
    installBridge({ invoke: vi.fn(), on });
    const handler = vi.fn();
    const stop = onHostEvent('close-requested', handler);
    expect(on).toHaveBeenCalledWith('close-requested', handler);
    stop();
    expect(off).toHaveBeenCalled();
  });

  it('answers a harmless unsubscribe without the host', () => {
    expect(() => onHostEvent('close-requested', () => {})()).not.toThrow();
  });
});
