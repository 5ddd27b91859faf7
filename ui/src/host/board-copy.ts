// The board's emergency copy in the desktop host: a file the host writes
// atomically and syncs to disk, next to the web-view's own local storage,
// which reaches the disk only seconds after it is written.
import type { DurableCopy } from '../store/board-store';
import { callHost } from './bridge';
import { putBytes } from './file-writer';

export const hostBoardCopy: DurableCopy = {
  async keep(text) {
    const data = new Blob([text], { type: 'application/json' });
    const { url } = await callHost<{ url: string }>('board_copy_write_begin', { size: data.size });
    await putBytes(url, data, 'the board copy');
  },
  async read() {
    const { text } = await callHost<{ text: string | null }>('board_copy_read');
    return typeof text === 'string' ? text : null;
  },
  async drop() {
    await callHost('board_copy_remove');
  },
};
