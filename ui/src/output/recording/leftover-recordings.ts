// Recordings a crash or a kill interrupted. The desktop host kept each one on
// disk as it arrived; at the next start the user is asked once whether to
// keep them, and those kept are moved into the recordings folder.
import type { LeftoverRecording } from '../../host/recording-spool';
import { joinOutputPath } from '../join-output-path';
import { DEFAULT_RECORDING_NAME, recordingTimestamp } from './recording-file-name';

export interface LeftoverDeps {
  find(): Promise<LeftoverRecording[]>;
  /** Asks the user; true to keep. */
  confirm(text: string): Promise<boolean>;
  /** The recordings folder (chosen or default); empty when unknown. */
  recordingFolder(): string;
  /** Moves the leftover to the path, never over another file; answers where it landed. */
  recover(id: string, path: string): Promise<string>;
  discard(id: string): Promise<unknown>;
  showToast(text: string): void;
}

export const leftoverQuestion = (count: number, bytes: number): string =>
  `发现 ${count} 段上次未正常结束的录制（共 ${Math.max(0.1, Math.round(bytes / 104857.6) / 10)} MB），是否保存到录制目录？`;
export const leftoverSavedMessage = (path: string): string => `已恢复上次未正常结束的录制：${path}`;
export const LEFTOVER_FAILED_MESSAGE = '无法恢复上次的录制，已保留待下次启动时处理：';

/** The file name of a leftover: the recordings' default name, the time it was last written, and its own kind. */
export function leftoverFileName(leftover: LeftoverRecording): string {
  return `${DEFAULT_RECORDING_NAME}-恢复-${recordingTimestamp(new Date(leftover.modified))}.${leftover.extension}`;
}

/** Offers the leftovers, if any; keeps or removes them as the user says. A failure keeps the rest for the next start. */
export async function offerLeftoverRecordings(deps: LeftoverDeps): Promise<void> {
  const leftovers = await deps.find();
  if (!leftovers.length) return;
  const bytes = leftovers.reduce((sum, leftover) => sum + leftover.size, 0);
  const keep = await deps.confirm(leftoverQuestion(leftovers.length, bytes));
  const folder = deps.recordingFolder();
  for (const leftover of leftovers) {
    try {
      if (!keep) {
        await deps.discard(leftover.id);
        continue;
      }
      if (!folder) throw new Error('录制目录未知');
      deps.showToast(leftoverSavedMessage(await deps.recover(leftover.id, joinOutputPath(folder, leftoverFileName(leftover)))));
    } catch (error) {
      deps.showToast(`${LEFTOVER_FAILED_MESSAGE}${error instanceof Error ? error.message : String(error)}`);
      return;
    }
  }
}
