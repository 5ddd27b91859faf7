// The question before the desktop window closes: one prompt at a time, Cancel
// keeps the board, a running recording blocks quitting, failures leave the
// window usable. The host is a stand-in whose answers the tests hold back.
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

const fake = vi.hoisted(() => ({
  hostPresent: true,
  calls: [] as { operation: string; args?: object }[],
  /** Answers per operation; a missing one never settles until released. */
  answers: {} as Record<string, (args?: object) => unknown>,
  listeners: [] as (() => void)[],
}));

vi.mock('../src/host/bridge', () => ({
  isHostRuntime: () => fake.hostPresent,
  callHost: async (operation: string, args?: object) => {
    fake.calls.push({ operation, args });
    const answer = fake.answers[operation];
    if (!answer) throw new Error(`unknown operation ${operation}`);
    return answer(args);
  },
  onHostEvent: (name: string, handler: () => void) => {
    if (name !== 'close-requested') throw new Error(`unexpected event ${name}`);
    fake.listeners.push(handler);
    return () => fake.listeners.splice(fake.listeners.indexOf(handler), 1);
  },
}));

import { installCloseConfirmation, type CloseConfirmationApp } from '../src/host/close-confirmation';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const operations = () => fake.calls.map((call) => call.operation);
const prompts = () => fake.calls.filter((call) => call.operation === 'message_box');

/** A message box the test answers later. */
function holdMessageBox() {
  const pending: ((button: 'ok' | 'cancel') => void)[] = [];
  fake.answers.message_box = () => new Promise((resolve) => pending.push((button) => resolve({ button })));
  return (button: 'ok' | 'cancel') => pending.shift()!(button);
}

function makeApp(recording = false) {
  const toasts: string[] = [];
  const app: CloseConfirmationApp & { toasts: string[] } = {
    closePromptOpen: false,
    closeApproved: false,
    toasts,
    showToast: (text) => void toasts.push(text),
    isRecording: () => recording,
  };
  return app;
}

/** The user presses the window's close button. */
async function requestClose() {
  for (const listener of fake.listeners.slice()) listener();
  await settle();
}

let errors: unknown[][];

beforeEach(() => {
  fake.hostPresent = true;
  fake.calls = [];
  fake.listeners = [];
  fake.answers = { subscribe_close_requests: () => ({}), destroy_window: () => ({}) };
  errors = [];
  vi.spyOn(console, 'error').mockImplementation((...args: unknown[]) => void errors.push(args));
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('installing', () => {
  test('does nothing in a browser', async () => {
    fake.hostPresent = false;
    installCloseConfirmation(makeApp());
    await settle();
    expect(fake.calls).toEqual([]);
    expect(fake.listeners).toEqual([]);
  });

  test('subscribes to the close requests of the window', async () => {
    installCloseConfirmation(makeApp());
    await settle();
    expect(operations()).toEqual(['subscribe_close_requests']);
    expect(fake.listeners).toHaveLength(1);
  });

  test('a failed subscription is logged and the window closes without asking', async () => {
    fake.answers.subscribe_close_requests = () => {
      throw new Error('not allowed');
    };
    installCloseConfirmation(makeApp());
    await settle();
    expect(errors[0][0]).toBe('Close confirmation unavailable');
    expect(fake.listeners).toEqual([]);
  });
});

describe('a close request', () => {
  test('asks with the warning box, and OK destroys the window', async () => {
    const answer = holdMessageBox();
    const app = makeApp();
    installCloseConfirmation(app);
    await requestClose();
    expect(prompts()).toEqual([
      {
        operation: 'message_box',
        args: { text: '是否退出Velmoran白板？', title: '退出Velmoran白板', kind: 'warning', buttons: 'ok_cancel' },
      },
    ]);
    expect(app.closePromptOpen).toBe(true);

    answer('ok');
    await settle();
    expect(operations()).toEqual(['subscribe_close_requests', 'message_box', 'destroy_window']);
    expect(app.closeApproved).toBe(true);
    expect(app.closePromptOpen).toBe(false);
    expect(app.toasts).toEqual([]);
  });

  test('a second request while the prompt is open shows no second prompt and does not close', async () => {
    const answer = holdMessageBox();
    const app = makeApp();
    installCloseConfirmation(app);
    await requestClose();
    await requestClose();
    await requestClose();
    expect(prompts()).toHaveLength(1);
    expect(operations()).not.toContain('destroy_window');

    answer('cancel');
    await settle();
    expect(operations()).not.toContain('destroy_window');
    expect(app.closePromptOpen).toBe(false);
  });

  test('Cancel keeps the window, and the next request asks again', async () => {
    const answer = holdMessageBox();
    const app = makeApp();
    installCloseConfirmation(app);
    await requestClose();
    answer('cancel');
    await settle();
    expect(app.closeApproved).toBe(false);
    expect(app.closePromptOpen).toBe(false);

    await requestClose();
    expect(prompts()).toHaveLength(2);
    answer('cancel');
    await settle();
    expect(operations()).not.toContain('destroy_window');
  });

  test('during a recording only the toast shows, never the prompt', async () => {
    holdMessageBox();
    const app = makeApp(true);
    installCloseConfirmation(app);
    await requestClose();
    await requestClose();
    expect(app.toasts).toEqual(['请先结束录制并保存视频，再退出白板', '请先结束录制并保存视频，再退出白板']);
    expect(prompts()).toEqual([]);
    expect(operations()).not.toContain('destroy_window');
    expect(app.closePromptOpen).toBe(false);
  });

  test('an app without a recorder is never recording', async () => {
    holdMessageBox();
    const app = makeApp();
    delete app.isRecording;
    installCloseConfirmation(app);
    await requestClose();
    expect(prompts()).toHaveLength(1);
  });

  test('a message box that fails: toast, log, both flags cleared', async () => {
    fake.answers.message_box = () => {
      throw new Error('no dialog');
    };
    const app = makeApp();
    installCloseConfirmation(app);
    await requestClose();
    expect(app.toasts).toEqual(['退出失败，请再试一次']);
    expect(errors[0][0]).toBe('Window close failed');
    expect(app.closeApproved).toBe(false);
    expect(app.closePromptOpen).toBe(false);
  });

  test('a window that fails to close stays usable and asks again next time', async () => {
    const answer = holdMessageBox();
    fake.answers.destroy_window = () => {
      throw new Error('window busy');
    };
    const app = makeApp();
    installCloseConfirmation(app);
    await requestClose();
    answer('ok');
    await settle();
    expect(app.toasts).toEqual(['退出失败，请再试一次']);
    expect(errors[0]).toEqual(['Window close failed', new Error('window busy')]);
    expect(app.closeApproved).toBe(false);
    expect(app.closePromptOpen).toBe(false);

    await requestClose();
    expect(prompts()).toHaveLength(2);
  });

  test('once approved, a request goes straight through', async () => {
    const app = makeApp();
    app.closeApproved = true;
    installCloseConfirmation(app);
    await requestClose();
    expect(operations()).toEqual(['subscribe_close_requests', 'destroy_window']);
    expect(prompts()).toEqual([]);
  });

  test('an approved request whose destroy fails clears the approval', async () => {
    fake.answers.destroy_window = () => {
      throw new Error('window busy');
    };
    const app = makeApp();
    app.closeApproved = true;
    installCloseConfirmation(app);
    await requestClose();
    expect(app.closeApproved).toBe(false);
    expect(app.toasts).toEqual(['退出失败，请再试一次']);
  });
});
