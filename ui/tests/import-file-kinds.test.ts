// Which importer takes a file, the names of imported items and the run's messages.
import { describe, expect, it } from 'vitest';
import {
  collectPastedImageFiles,
  getDocumentPageName,
  getImportDoneMessage,
  getImportExtension,
  getImportFailureMessage,
  getImportFileKind,
  getImportReadingStatus,
  getPastedImageName,
  getUnsupportedFileMessage,
  type ImportFileKind,
  type PastedItem,
} from '../src/import/file-kinds';

describe('file kinds', () => {
  it.each([
    ['notes.md', 'md'],
    ['README', 'readme'],
    ['scan.', ''],
    ['photo.PNG', 'png'],
    ['archive.tar.gz', 'gz'],
    ['.bashrc', 'bashrc'],
  ])('the extension of %s is "%s"', (name, extension) => {
    expect(getImportExtension(name)).toBe(extension);
  });

  it.each<[string, string, ImportFileKind | null]>([
    ['photo.PNG', '', 'image'],
    ['clip', 'image/heic', 'image'],
    ['drawing.bmp', 'application/octet-stream', 'image'],
    ['scan.PDF', '', 'pdf'],
    ['download', 'application/pdf', 'pdf'],
    ['report.docx', '', 'docx'],
    ['report.docx', 'application/octet-stream', 'docx'],
    ['report.docx', 'application/vnd.openxmlformats-officedocument.wordprocessingml.document', 'docx'],
    ['report.docx', 'text/plain', 'docx'],
    ['list', 'text/plain', 'text'],
    ['todo.TXT', '', 'text'],
    // Tested in order: a type that says image wins over any name.
    ['notes.txt', 'image/png', 'image'],
    ['notes.md', '', null],
    ['README', '', null],
    ['report.doc', 'application/msword', null],
  ])('%s of type "%s" goes to %s', (name, type, kind) => {
    expect(getImportFileKind({ name, type })).toBe(kind);
  });

  it.each([
    ['notes.md', '暂不支持 .md 文件'],
    ['README', '暂不支持 .readme 文件'],
    ['scan.', '暂不支持 该 文件'],
  ])('%s fails the run with "%s"', (name, message) => {
    expect(getUnsupportedFileMessage(getImportExtension(name))).toBe(message);
  });
});

describe('messages of a run', () => {
  it('tells which file it reads and how many were imported', () => {
    expect(getImportReadingStatus('课件.pdf')).toBe('正在读取 课件.pdf');
    expect(getImportDoneMessage(3)).toBe('已导入 3 个文件，可以直接在上面书写');
  });

  it.each<[string, unknown, string]>([
    ['an error with text', new Error('PDF 渲染内核加载失败'), 'PDF 渲染内核加载失败'],
    ['a thrown text', '没有识别到 Word 页面', '没有识别到 Word 页面'],
    ['an error without text', new Error(''), '文件导入失败'],
    ['nothing', undefined, '文件导入失败'],
    ['an object', { code: 7 }, '文件导入失败'],
  ])('a failure with %s shows "%s"', (_name, error, message) => {
    expect(getImportFailureMessage(error)).toBe(message);
  });
});

describe('names of imported items', () => {
  it('names a document page by file name, a spaced middle dot and the page number from 1', () => {
    expect(getDocumentPageName('lesson.pdf', 2)).toBe('lesson.pdf \u00b7 2');
  });

  it.each([
    ['image/jpeg', '剪贴板图片-1700000000000-1.jpg'],
    ['image/png', '剪贴板图片-1700000000000-1.png'],
    ['image/webp', '剪贴板图片-1700000000000-1.webp'],
    ['image/svg+xml', '剪贴板图片-1700000000000-1.svg+xml'],
    ['image', '剪贴板图片-1700000000000-1.png'],
    ['image/', '剪贴板图片-1700000000000-1.png'],
  ])('a pasted image of type %s is named %s', (type, name) => {
    expect(getPastedImageName(1700000000000, 1, type)).toBe(name);
  });

  it('takes the pasted images as files, numbered among the images, skipping those without a file', async () => {
    const file = (type: string, text: string): File => new File([text], 'image', { type });
    const item = (kind: string, type: string, made: File | null): PastedItem => ({ kind, type, getAsFile: () => made });
    const items = [
      item('string', 'text/plain', null),
      item('file', 'image/jpeg', file('image/jpeg', 'first')),
      item('file', 'application/pdf', file('application/pdf', 'not an image')),
      item('file', 'image/png', null),
      item('file', 'image/gif', file('image/gif', 'third')),
    ];
    const files = collectPastedImageFiles(items, 42);
    expect(files.map((f) => [f.name, f.type])).toEqual([
      ['剪贴板图片-42-1.jpg', 'image/jpeg'],
      ['剪贴板图片-42-3.gif', 'image/gif'],
    ]);
    expect(await Promise.all(files.map((f) => f.text()))).toEqual(['first', 'third']);
  });
});
