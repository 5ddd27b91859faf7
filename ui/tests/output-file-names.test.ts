import { describe, expect, test } from 'vitest';
import { getExportFileName } from '../src/output/export-file-name';
import { joinOutputPath } from '../src/output/join-output-path';
import { sanitizeFilename } from '../src/output/sanitize-filename';

describe('sanitizeFilename', () => {
  test.each([
    ['a name that is already safe', '课堂笔记 第3讲', '课堂笔记 第3讲'],
    ['a colon and a question mark', 'Q3: plan?', 'Q3_ plan_'],
    ['every forbidden character', 'a<b>c:d"e/f\\g|h?i*j', 'a_b_c_d_e_f_g_h_i_j'],
    ['a tab inside the name', 'a\tb', 'a_b'],
    ['the first and last control characters', '\u0000x\u001f', '_x_'],
    ['DEL and characters above it stay', 'a\u007fé—b', 'a\u007fé—b'],
    ['white space at both ends is removed', '  \u3000notes \u00a0', 'notes'],
    ['a name of two spaces', '  ', 'Velmoran白板'],
    ['an empty name', '', 'Velmoran白板'],
    // The tab becomes "_" before the ends are trimmed, so it is kept.
    ['a tab at the end stays as "_"', 'notes\t', 'notes_'],
  ])('%s', (_name, input, expected) => {
    expect(sanitizeFilename(input)).toBe(expected);
  });
});

describe('getExportFileName', () => {
  test.each([
    ['forbidden characters of the name', 'a/b:c', 1, 'a_b_c-2.png'],
    ['a new board', '未命名手稿', 0, '未命名手稿-1.png'],
    ['an empty name', '', 0, 'Velmoran白板手稿-1.png'],
    ['a name that is not a string', undefined, 0, 'Velmoran白板手稿-1.png'],
    ['a name of spaces only', '   ', 2, 'Velmoran白板-3.png'],
    ['a name of forbidden characters only', '***', 0, '___-1.png'],
  ])('%s', (_name, boardName, pageIndex, expected) => {
    expect(getExportFileName(boardName, pageIndex)).toBe(expected);
  });
});

describe('joinOutputPath', () => {
  test.each([
    ['a Windows folder with a trailing backslash', 'D:\\Videos\\', 'a.mp4', 'D:\\Videos\\a.mp4'],
    ['a POSIX folder with trailing slashes', '/home/u/out//', 'a.png', '/home/u/out/a.png'],
    ['a Windows folder without a trailing separator', 'C:\\Users\\u\\Downloads', 'a.png', 'C:\\Users\\u\\Downloads\\a.png'],
    ['a POSIX folder without a trailing separator', '/tmp', 'a.png', '/tmp/a.png'],
    ['mixed trailing separators are all stripped', 'D:\\out/\\/', 'a.png', 'D:\\out\\a.png'],
    ['a Windows drive root', 'D:\\', 'a.png', 'D:\\a.png'],
    ['the POSIX root', '/', 'a.png', '/a.png'],
    ['a folder using slashes after a backslash uses backslashes', 'D:\\a/b', 'c.png', 'D:\\a/b\\c.png'],
  ])('%s', (_name, folder, fileName, expected) => {
    expect(joinOutputPath(folder, fileName)).toBe(expected);
  });
});
