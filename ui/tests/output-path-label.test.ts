import { describe, expect, test } from 'vitest';
import { type OutputFolderState, outputPathLabel } from '../src/output/output-path-label';

describe('outputPathLabel', () => {
  const nothing: OutputFolderState = { grantedFolderName: null, chosenPath: '', defaultPath: '', inHost: false };

  test.each<[string, Partial<OutputFolderState>, string]>([
    [
      'a granted folder wins over everything',
      { grantedFolderName: '课堂录像', chosenPath: 'D:\\Out', defaultPath: 'C:\\Users\\u\\Videos', inHost: true },
      '课堂录像（本次会话）',
    ],
    ['a chosen folder wins over the default', { chosenPath: 'D:\\Out', defaultPath: 'C:\\Users\\u\\Videos', inHost: true }, 'D:\\Out'],
    ['the known default folder', { defaultPath: 'C:\\Users\\u\\Videos', inHost: true }, 'C:\\Users\\u\\Videos（系统默认）'],
    ['the host has not answered yet', { inHost: true }, '正在读取系统默认目录…'],
    ['a plain browser', {}, '浏览器下载目录（由浏览器设置）'],
    ['a granted folder without a host', { grantedFolderName: 'exports' }, 'exports（本次会话）'],
  ])('%s', (_name, state, expected) => {
    expect(outputPathLabel({ ...nothing, ...state })).toBe(expected);
  });
});
