import { afterEach, describe, expect, it, vi } from 'vitest';
import type { HostBridge } from '../src/host/bridge';

type BridgeModule = typeof import('../src/host/bridge');

/** Offers `bridge` on the window as the host's bootstrap does, then loads the page's bridge module afresh. */
async function loadWith(bridge: HostBridge | object | undefined): Promise<BridgeModule> {
  Object.defineProperty(globalThis, '__quillexHost', { value: bridge, configurable: true, writable: false });
  vi.resetModules();
  return import('../src/host/bridge');
}

afterEach(() => {
  delete (globalThis as { __quillexHost?: unknown }).__quillexHost;
});

describe('host bridge', () => {
  it('detects the host by its bridge object', async () => {
    expect((await loadWith(undefined)).isHostRuntime()).toBe(false);
    expect((await loadWith({ invoke: vi.fn(), on: vi.fn() })).isHostRuntime()).toBe(true);
  });

  it('takes the bridge off the window, so that no frame of the page can reach it', async () => {
    const { isHostRuntime } = await loadWith({ invoke: vi.fn(), on: vi.fn() });
    expect('__quillexHost' in globalThis).toBe(false);
    expect(isHostRuntime()).toBe(true);
  });

  it('ignores something that is not a bridge', async () => {
    expect((await loadWith({ invoke: 'no' })).isHostRuntime()).toBe(false);
  });

  it('passes the operation and arguments and resolves with the answer', async () => {
    const invoke = vi.fn().mockResolvedValue({ path: '/home/u/Videos' });
    const { callHost } = await loadWith({ invoke, on: vi.fn() });
    await expect(callHost<{ path: string }>('videos_folder')).resolves.toEqual({ path: '/home/u/Videos' });
    expect(invoke).toHaveBeenCalledWith('videos_folder', {});
    await callHost('message_box', { text: 'x' });
    expect(invoke).toHaveBeenLastCalledWith('message_box', { text: 'x' });
  });

  it('rejects with an Error carrying the host text', async () => {
    const { callHost } = await loadWith({ invoke: vi.fn().mockRejectedValue('HTTP 404'), on: vi.fn() });
    const failure = await callHost('fetch_update_manifest').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe('HTTP 404');
  });

  it('rejects, never throws, without the host or when the call throws', async () => {
    await expect((await loadWith(undefined)).callHost('videos_folder')).rejects.toThrow('the desktop host is not available');
    const throwing = await loadWith({ invoke: () => { throw new TypeError('cyclic'); }, on: vi.fn() });
    await expect(throwing.callHost('message_box', {})).rejects.toThrow('cyclic');
  });

  it('subscribes to host events and unsubscribes', async () => {
    const off = vi.fn();
    const on = vi.fn().mockReturnValue(off);
    const { onHostEvent } = await loadWith({ invoke: vi.fn(), on });
    const handler = vi.fn();
    const stop = onHostEvent('close-requested', handler);
    expect(on).toHaveBeenCalledWith('close-requested', handler);
    stop();
    expect(off).toHaveBeenCalled();
  });

  it('answers a harmless unsubscribe without the host', async () => {
    const { onHostEvent } = await loadWith(undefined);
    expect(() => onHostEvent('close-requested', () => {})()).not.toThrow();
  });
});
