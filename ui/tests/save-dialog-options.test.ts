import { describe, expect, test } from 'vitest';
import { saveDialogOptions } from '../src/output/save-dialog-options';

describe('saveDialogOptions', () => {
  test.each([
    [
      'a recording with no chosen folder proposes the Videos folder',
      '', 'C:\\Users\\u\\Videos', '课堂-1.webm', 'video/webm;codecs=vp9',
      { defaultPath: 'C:\\Users\\u\\Videos\\课堂-1.webm', filter: { name: '视频', extension: 'webm' } },
    ],
    [
      'a removed chosen folder is still proposed',
      '/home/u/gone/', '/home/u/Downloads', 'a-1.png', 'image/png',
      { defaultPath: '/home/u/gone/a-1.png', filter: { name: 'PNG 图片', extension: 'png' } },
    ],
    [
      'an MP4 recording',
      '', '/home/u/Videos', 'r.mp4', 'video/mp4',
      { defaultPath: '/home/u/Videos/r.mp4', filter: { name: '视频', extension: 'mp4' } },
    ],
    [
      'no folder known gives the bare file name',
      '', '', 'a-1.png', 'image/png',
      { defaultPath: 'a-1.png', filter: { name: 'PNG 图片', extension: 'png' } },
    ],
  ])('%s', (_name, chosen, fallback, fileName, type, expected) => {
    expect(saveDialogOptions(chosen, fallback, fileName, type)).toEqual(expected);
  });
});
