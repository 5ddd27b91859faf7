import { describe, expect, test } from 'vitest';
import { exportDoneMessage, exportFailedMessage } from '../src/output/export-messages';
import { getExportScale } from '../src/output/export-raster';

describe('exportDoneMessage', () => {
  test.each([
    ['a saved path', 'D:\\Out\\a_b_c-2.png', 2, '已导出并保存到 D:\\Out\\a_b_c-2.png'],
    ['a folder-relative name from a granted folder', 'exports/未命名手稿-1.png', 2, '已导出并保存到 exports/未命名手稿-1.png'],
    ['a cancelled save', false, 2, '已取消导出'],
    ['a download at full scale', undefined, 2, '已导出 PNG（200%）'],
    ['a download of the tall page at the edge cap', undefined, getExportScale(1400, 3150), '已导出 PNG（190%）'],
  ] as const)('%s', (_name, answer, scale, expected) => {
    expect(exportDoneMessage(answer, scale)).toBe(expected);
  });
});

describe('exportFailedMessage', () => {
  test.each([
    ['an error with a text', new Error('磁盘已满'), '导出失败：磁盘已满'],
    ['a host error string', 'Access denied', '导出失败：Access denied'],
    ['an error without a text', new Error(''), '导出失败：请重试'],
    ['something that is no error', { code: 5 }, '导出失败：请重试'],
    ['nothing at all', undefined, '导出失败：请重试'],
  ])('%s', (_name, error, expected) => {
    expect(exportFailedMessage(error)).toBe(expected);
  });
});
