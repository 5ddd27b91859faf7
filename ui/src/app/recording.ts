// Wires recording into the board: the recorded picture follows the model's
// changes, the session records through the camera and microphone module, and
// the settings dialog's recording rows keep the preferences.
import type { BoardChange } from '../model/board-change';
import type { PageRecord, StrokeRecord } from '../model/records';
import type { PageRect } from '../board/layout';
import type { SaveAnswer } from '../output/save-blob';
import { AudioMeter } from '../output/recording/audio-meter';
import { browserRecorderPlatform } from '../output/recording/recorder-choice';
import { RecordingSession } from '../output/recording/recording-session';
import { RecordingSurface, type RecordingCamera } from '../output/recording/recording-surface';
import type { RecordingQuality } from '../output/recording/recording-profile';
import { fixWebmDuration } from '../output/webm-duration';
import { discardLeftoverRecording, findLeftoverRecordings, recoverLeftoverRecording, RecordingSpool } from '../host/recording-spool';
import { offerLeftoverRecordings } from '../output/recording/leftover-recordings';
import { recordingExtension } from '../output/recording/recording-file-name';
import { RecordingSettings } from '../shell/recording-settings';
import type { Elements } from './elements';

/** The camera and microphone as a recording uses them. */
export interface RecordingMedia {
  /** The microphone, and the camera when it is switched on; null when a newer request won. */
  acquireForRecording(): Promise<MediaStream | null>;
  /** Closes camera and microphone, also during a recording. */
  closeCameraByForce(): void;
  handleMediaError(error: unknown): void;
  /** The camera picture when the overlay shows it and it has a current frame. */
  cameraPicture(): RecordingCamera | null;
}

export interface RecordingBoard {
  els: Elements;
  inHost: boolean;
  page(): PageRecord;
  pageSize(): { width: number; height: number };
  visibleRect(): PageRect;
  drawImports(context: CanvasRenderingContext2D, rect: PageRect): void;
  loadImportTiles(rect: PageRect, margin: number): Promise<void>;
  inkColor(): string;
  currentStroke(): StrokeRecord | null;
  media: RecordingMedia;
  boardName(): string;
  quality(): RecordingQuality;
  setQuality(quality: RecordingQuality): void;
  encoderPreference(): string;
  setEncoderPreference(preference: string): void;
  readEncoderStatus(): Promise<unknown>;
  /** Turns a saved recording into MP4 in the desktop host, reporting progress 0–1; answers the new path. */
  convertToMp4(path: string, encoderPreference: string, progress: (fraction: number) => void): Promise<string>;
  save(blob: Blob, fileName: string, type: string): Promise<SaveAnswer>;
  download(blob: Blob, fileName: string): void;
  /** The folder recordings are saved in (chosen, else the default); empty when unknown. */
  recordingFolder(): Promise<string>;
  /** Asks the user with OK and Cancel; true for OK. */
  confirm(text: string): Promise<boolean>;
  showToast(text: string): void;
}

/** Around the visible area while recording: scrolling then rarely meets a missing tile. */
const SCROLL_TILE_MARGIN = 320;

export class BoardRecording {
  readonly surface: RecordingSurface;
  readonly meter: AudioMeter;
  readonly session: RecordingSession;
  readonly settings: RecordingSettings;

  constructor(private readonly board: RecordingBoard) {
    const { els } = board;
    this.surface = new RecordingSurface({
      page: () => board.page(),
      pageSize: () => board.pageSize(),
      visibleRect: () => board.visibleRect(),
      drawImports: (context, rect) => board.drawImports(context, rect),
      inkColor: () => board.inkColor(),
      currentStroke: () => board.currentStroke(),
      camera: () => board.media.cameraPicture(),
    });
    this.meter = new AudioMeter(
      { meter: els.recordLevel, fill: els.recordLevelFill, value: els.recordLevelValue },
      () => this.session.isRecording,
    );
    this.session = new RecordingSession({
      controls: { recordBtn: els.recordBtn, recordBtnLabel: els.recordBtnLabel, recordTime: els.recordTime },
      surface: this.surface,
      meter: this.meter,
      recorderPlatform: browserRecorderPlatform,
      acquireMedia: () => board.media.acquireForRecording(),
      closeCamera: () => board.media.closeCameraByForce(),
      handleMediaError: (error) => board.media.handleMediaError(error),
      loadVisibleTiles: () => board.loadImportTiles(board.visibleRect(), 0),
      quality: () => board.quality(),
      hardwareEncodingEnabled: () => board.encoderPreference() !== 'software',
      convertsToMp4: () => board.inHost && board.encoderPreference() !== 'software',
      boardName: () => board.boardName(),
      fixWebmDuration,
      save: (blob, name, type) => board.save(blob, name, type),
      download: (blob, name) => board.download(blob, name),
      convertToMp4: (path) => this.convert(path),
      showToast: (text) => board.showToast(text),
      // In the desktop host every recording is also copied to disk as it arrives.
      startSpool: board.inHost ? (type) => new RecordingSpool(recordingExtension(type)) : undefined,
    });
    this.settings = new RecordingSettings({
      inHost: board.inHost,
      quality: () => board.quality(),
      preference: () => board.encoderPreference(),
      setQuality: (quality) => board.setQuality(quality),
      setPreference: (preference) => board.setEncoderPreference(preference),
      readEncoderStatus: () => board.readEncoderStatus(),
      showToast: (text) => board.showToast(text),
    });
  }

  start(): void {
    this.board.els.recordBtn.addEventListener('click', () => void this.session.toggleRecording());
    this.settings.bind();
    void this.settings.refreshHardwareEncoderStatus();
    if (this.board.inHost) void this.offerLeftovers();
  }

  /** Recordings a crash interrupted are offered back once the board runs. */
  private async offerLeftovers(): Promise<void> {
    const folder = await this.board.recordingFolder();
    await offerLeftoverRecordings({
      find: () => findLeftoverRecordings(),
      confirm: (text) => this.board.confirm(text),
      recordingFolder: () => folder,
      recover: (id, path) => recoverLeftoverRecording(id, path),
      discard: (id) => discardLeftoverRecording(id),
      showToast: (text) => this.board.showToast(text),
    }).catch((error: unknown) => console.warn('Offering interrupted recordings failed', error));
  }

  /** A committed stroke joins the recorded scene as it is; anything else repaints it. */
  follow(change: BoardChange): void {
    const onlyStrokesAdded =
      change.type === 'edited' && change.removed.length === 0 && change.pageFields.size === 0 && change.boardFields.size === 0;
    if (onlyStrokesAdded) this.surface.appendStrokes(change.added);
    else this.surface.markDirty();
  }

  /** While recording, scrolling loads the imported pages around the view ahead of time. */
  scrolled(): void {
    if (this.session.isRecording) void this.board.loadImportTiles(this.board.visibleRect(), SCROLL_TILE_MARGIN);
  }

  private async convert(path: string): Promise<string> {
    const status = this.board.els.recordingStatus;
    const show = (fraction: number) => {
      status.textContent = `正在转换为 MP4 · ${Math.round(fraction * 100)}%`;
      status.hidden = false;
    };
    show(0);
    try {
      return await this.board.convertToMp4(path, this.board.encoderPreference(), show);
    } finally {
      status.hidden = true;
    }
  }
}
