// What the user is told when an export ends. A saved file names its path so
// the user can find it; a browser download cannot tell where the file went,
// so it names the scale instead, which shows whether a tall page was drawn
// below full resolution.

/** How saving the PNG ended: the saved path, `false` for a cancel, undefined without a host. */
export type ExportSaveAnswer = string | false | undefined;

export const EXPORT_CANCELLED_MESSAGE = '已取消导出';
export const INVALID_CANVAS_MESSAGE = '画布尺寸无效';
export const NO_EXPORT_CANVAS_MESSAGE = '无法创建导出画布，可能是设备内存不足';
export const PNG_ENCODE_FAILED_MESSAGE = '无法生成 PNG';

/** The message after the PNG was handed on; `scale` is the export scale. */
export function exportDoneMessage(answer: ExportSaveAnswer, scale: number): string {
  if (typeof answer === 'string') return `已导出并保存到 ${answer}`;
  if (answer === false) return EXPORT_CANCELLED_MESSAGE;
  return `已导出 PNG（${Math.round(scale * 100)}%）`;
}

/** The message for an export that failed with `error`. */
export function exportFailedMessage(error: unknown): string {
  const text = error instanceof Error ? error.message : typeof error === 'string' ? error : '';
  return `导出失败：${text || '请重试'}`;
}
