// Asks before the desktop window closes, so a stray click on the title bar's
// close button never ends a lesson. Once the page subscribes, the host holds
// every close request and leaves the decision to the page; the page then
// destroys the window itself.
import { callHost, isHostRuntime, onHostEvent } from './bridge';

/** The parts of the app object the confirmation reads and writes. */
export interface CloseConfirmationApp {
  /** A confirmation is on screen. */
  closePromptOpen: boolean;
  /** The user confirmed quitting; the next close request goes through. */
  closeApproved: boolean;
  showToast(text: string): void;
  /** True while a recording runs: it would be lost with the window. */
  isRecording?(): boolean;
}

interface MessageBoxAnswer {
  button: 'ok' | 'cancel';
}

export function installCloseConfirmation(app: CloseConfirmationApp): void {
  // In a browser tab the browser owns closing.
  if (!isHostRuntime()) return;
  const stopListening = onHostEvent('close-requested', () => void handleCloseRequest(app));
  callHost('subscribe_close_requests').catch((error: unknown) => {
    // The host then closes without asking; the board itself keeps working.
    stopListening();
    console.error('Close confirmation unavailable', error);
  });
}

export async function handleCloseRequest(app: CloseConfirmationApp): Promise<void> {
  if (app.closeApproved) {
    await closeWindow(app);
    return;
  }
  // The host has held the request; one prompt at a time.
  if (app.closePromptOpen) return;
  if (app.isRecording?.()) {
    app.showToast('请先结束录制并保存视频，再退出白板');
    return;
  }

  app.closePromptOpen = true;
  try {
    const answer = await callHost<MessageBoxAnswer>('message_box', {
      text: '是否退出Velmoran白板？',
      title: '退出Velmoran白板',
      kind: 'warning',
      buttons: 'ok_cancel',
    });
    if (answer?.button !== 'ok') return;
    app.closeApproved = true;
    await callHost('destroy_window');
  } catch (error) {
    closeFailed(app, error);
  } finally {
    app.closePromptOpen = false;
  }
}

async function closeWindow(app: CloseConfirmationApp): Promise<void> {
  try {
    await callHost('destroy_window');
  } catch (error) {
    closeFailed(app, error);
  }
}

/** The window stays; the next request asks again. */
function closeFailed(app: CloseConfirmationApp, error: unknown): void {
  app.closeApproved = false;
  app.showToast('退出失败，请再试一次');
  console.error('Window close failed', error);
}
