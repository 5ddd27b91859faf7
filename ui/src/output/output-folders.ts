// The two output folders (recordings, exports): the folder the user chose,
// the system default the host reports, and in a plain browser a folder
// granted for this visit. They feed the settings dialog's labels and decide
// where a finished file is saved.
import { callHost } from '../host/bridge';
import { writeBytesToPath } from '../host/file-writer';
import { OUTPUT_KINDS, outputPathLabel, type OutputKind } from './output-path-label';
import { downloadBlobFallback, isAbort, saveBlobToOutput, type GrantedFolder, type SaveAnswer, type SaveDeps } from './save-blob';

const PICKER_TITLES: Readonly<Record<OutputKind, string>> = Object.freeze({
  recording: '选择录制视频保存目录',
  export: '选择导出文件保存目录',
});
const KIND_NAMES: Readonly<Record<OutputKind, string>> = Object.freeze({ recording: '录制视频', export: '导出文件' });

export const PICKER_UNSUPPORTED_MESSAGE = '当前浏览器不支持选择保存目录，将使用默认下载位置';
export const PICKER_FAILED_MESSAGE = '无法设置保存目录，请稍后重试';

type DirectoryPicker = (options: { id: string; mode: 'readwrite'; startIn: 'downloads' }) => Promise<GrantedFolder>;

export interface OutputFolderDeps {
  inHost: boolean;
  /** The preferences' chosen folders; changed in place and saved with `savePreferences`. */
  outputPaths: Record<OutputKind, string>;
  savePreferences(): void;
  showToast(text: string): void;
  /** The two settings outputs the labels are written into. */
  statusOutputs(): Record<OutputKind, HTMLElement | null>;
  call?: <T>(operation: string, args?: object) => Promise<T>;
  directoryPicker?: () => DirectoryPicker | undefined;
}

function browserDirectoryPicker(): DirectoryPicker | undefined {
  const picker = (globalThis as { showDirectoryPicker?: DirectoryPicker }).showDirectoryPicker;
  return typeof picker === 'function' ? picker.bind(globalThis) : undefined;
}

export class OutputFolders {
  readonly defaultOutputPaths: Record<OutputKind, string> = { recording: '', export: '' };
  readonly outputDirectoryHandles: Record<OutputKind, GrantedFolder | null> = { recording: null, export: null };
  private readonly call: <T>(operation: string, args?: object) => Promise<T>;

  constructor(private readonly deps: OutputFolderDeps) {
    this.call = deps.call ?? callHost;
  }

  get outputPaths(): Record<OutputKind, string> {
    return this.deps.outputPaths;
  }

  outputPathLabel(kind: OutputKind): string {
    return outputPathLabel({
      grantedFolderName: this.outputDirectoryHandles[kind]?.name ?? null,
      chosenPath: this.outputPaths[kind],
      defaultPath: this.defaultOutputPaths[kind],
      inHost: this.deps.inHost,
    });
  }

  updateOutputPathStatus(): void {
    const outputs = this.deps.statusOutputs();
    for (const kind of OUTPUT_KINDS) {
      const output = outputs[kind];
      if (!output) continue;
      const label = this.outputPathLabel(kind);
      output.textContent = label;
      output.title = label;
    }
  }

  /** Reads the user's Videos and Downloads folders from the host, then shows the labels. */
  async refreshDefaultOutputPaths(): Promise<void> {
    if (this.deps.inHost) {
      try {
        const [videos, downloads] = await Promise.all([
          this.call<{ path?: unknown }>('videos_folder'),
          this.call<{ path?: unknown }>('downloads_folder'),
        ]);
        this.defaultOutputPaths.recording = typeof videos?.path === 'string' ? videos.path : '';
        this.defaultOutputPaths.export = typeof downloads?.path === 'string' ? downloads.path : '';
      } catch (error) {
        console.warn('Unable to read Windows output directories', error);
      }
    }
    this.updateOutputPathStatus();
  }

  /** Lets the user pick the folder files of `kind` are saved in. */
  async chooseOutputDirectory(kind: OutputKind): Promise<void> {
    const done = `已设置${KIND_NAMES[kind]}保存目录`;
    try {
      if (this.deps.inHost) {
        const answer = await this.call<{ path?: unknown }>('pick_folder', { title: PICKER_TITLES[kind] });
        if (typeof answer?.path !== 'string' || answer.path === '') return;
        this.outputPaths[kind] = answer.path;
        this.deps.savePreferences();
        this.updateOutputPathStatus();
        this.deps.showToast(done);
        return;
      }
      const picker = (this.deps.directoryPicker ?? browserDirectoryPicker)();
      if (!picker) {
        this.deps.showToast(PICKER_UNSUPPORTED_MESSAGE);
        return;
      }
      const handle = await picker({ id: `quillex-${kind}`, mode: 'readwrite', startIn: 'downloads' });
      this.outputDirectoryHandles[kind] = handle;
      this.outputPaths[kind] = '';
      this.deps.savePreferences();
      this.updateOutputPathStatus();
      this.deps.showToast(`${done}（本次会话）`);
    } catch (error) {
      if (isAbort(error)) return;
      console.warn('Choosing an output folder failed', error);
      this.deps.showToast(PICKER_FAILED_MESSAGE);
    }
  }

  /** Saves a finished file of `kind`; see saveBlobToOutput for the answers. */
  saveBlobToOutput(kind: OutputKind, blob: Blob, fileName: string, type: string): Promise<SaveAnswer> {
    const deps: SaveDeps = {
      writeBytes: (path, data) => writeBytesToPath(path, data),
      saveDialog: async ({ defaultPath, filter, title }) => {
        const answer = await this.call<{ path?: unknown }>('save_dialog', {
          title,
          defaultPath,
          filters: [{ name: filter.name, extensions: [filter.extension] }],
        });
        return typeof answer?.path === 'string' && answer.path !== '' ? answer.path : null;
      },
      warn: (message, error) => console.warn(message, error),
    };
    return saveBlobToOutput(kind, blob, fileName, type, {
      inHost: this.deps.inHost,
      grantedFolder: this.outputDirectoryHandles[kind],
      chosenFolder: this.outputPaths[kind],
      defaultFolder: this.defaultOutputPaths[kind],
    }, deps);
  }

  downloadBlobFallback(blob: Blob, fileName: string): void {
    downloadBlobFallback(blob, fileName);
  }
}
