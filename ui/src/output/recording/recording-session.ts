// One recording from the record button to the saved file: media, composite,
// recorder, clock and level meter; then the duration patch, the save, and in
// the desktop host the turn into MP4. Everything the recorder captured at its
// start travels with its stop event, so a late stop never touches a newer
// recording's state.
import type { SaveAnswer } from '../save-blob';
import { AudioMeter } from './audio-meter';
import { chooseMediaRecorder, type RecorderPlatform } from './recorder-choice';
import { readRecordingClock } from './recording-clock';
import { recordingFileName } from './recording-file-name';
import { RECORDING_MESSAGES as M } from './recording-messages';
import {
  CLOCK_INTERVAL_MS, FRAME_INTERVAL_MS, getRecordingMimeCandidates, getRecordingProfile, type RecordingQuality,
} from './recording-profile';
import type { RecordingSurface } from './recording-surface';

export interface RecordingControls {
  recordBtn: HTMLElement;
  recordBtnLabel: HTMLElement;
  recordTime: HTMLElement;
}

/** A copy of the recording kept on disk as it arrives, so a crash does not lose it. */
export interface RecordingSpoolHandle {
  append(piece: Blob): void;
  /** The recording was handled: the copy goes. */
  discard(): Promise<void>;
}

export interface RecordingDeps {
  controls: RecordingControls;
  surface: RecordingSurface;
  meter: AudioMeter;
  /** Null where the platform has no media recorder. */
  recorderPlatform(): RecorderPlatform | null;
  /** Microphone (and the camera when switched on); null when superseded. */
  acquireMedia(): Promise<MediaStream | null>;
  closeCamera(): void;
  handleMediaError(error: unknown): void;
  loadVisibleTiles(): Promise<void>;
  quality(): RecordingQuality;
  hardwareEncodingEnabled(): boolean;
  /** The desktop host turns recordings into MP4 when the user prefers it. */
  convertsToMp4(): boolean;
  boardName(): string;
  fixWebmDuration(blob: Blob, durationMs: number): Promise<Blob>;
  save(blob: Blob, fileName: string, type: string): Promise<SaveAnswer>;
  download(blob: Blob, fileName: string): void;
  /** Turns a saved recording into MP4 and answers the new path; fails with the user's message. */
  convertToMp4(path: string): Promise<string>;
  showToast(text: string): void;
  /** Starts the on-disk copy of a recording of `type`; none where the platform keeps none. */
  startSpool?(type: string): RecordingSpoolHandle | null;
  now?: () => number;
}

/** With a copy on disk the recorder hands its data over every second instead of only at the stop. */
const SPOOL_SLICE_MS = 1000;

/** A timer may fire this early: a frame that close to its slot belongs to it. */
const SLOT_TOLERANCE_MS = 2;

/** Milliseconds from `now` to the next slot of the frame grid that starts at `start`. */
export function nextFrameDelay(start: number, now: number): number {
  const elapsed = Math.max(0, now - start);
  return (Math.floor((elapsed + SLOT_TOLERANCE_MS) / FRAME_INTERVAL_MS) + 1) * FRAME_INTERVAL_MS - elapsed;
}

export class RecordingSession {
  mediaRecorder: MediaRecorder | null = null;
  recordedChunks: Blob[] | null = null;
  recordingOutputStream: MediaStream | null = null;
  recordingStartedAt = 0;
  recordingTimer: ReturnType<typeof setInterval> | undefined;
  recordingFrameTimer: ReturnType<typeof setTimeout> | undefined;
  /** A start is being prepared (media and tiles loading): a second press waits for it. */
  preparing = false;
  /** A saved recording is being turned into MP4. */
  converting = false;

  constructor(private readonly deps: RecordingDeps) {}

  private now(): number {
    return (this.deps.now ?? Date.now)();
  }

  /** Recording, or a recording whose file is not handled yet. */
  get active(): boolean {
    return this.mediaRecorder !== null;
  }

  get isRecording(): boolean {
    return this.mediaRecorder?.state === 'recording';
  }

  async toggleRecording(): Promise<void> {
    if (this.isRecording) {
      this.stopRecording();
      return;
    }
    if (this.preparing || this.mediaRecorder) return;
    this.preparing = true;
    try {
      const stream = await this.deps.acquireMedia();
      if (!stream) return;
      const canvasCaptures = typeof HTMLCanvasElement !== 'undefined' && 'captureStream' in HTMLCanvasElement.prototype;
      if (!canvasCaptures || !this.deps.recorderPlatform()) throw new Error(M.unsupported);
      await this.deps.loadVisibleTiles();
      this.startRecording(stream);
    } catch (error) {
      this.deps.surface.releaseRecordingSurface();
      const text = error instanceof Error ? error.message : '';
      if (text && !(error instanceof DOMException)) this.deps.showToast(text);
      else this.deps.handleMediaError(error);
    } finally {
      this.preparing = false;
    }
  }

  startRecording(media: MediaStream): void {
    const { surface } = this.deps;
    const profile = getRecordingProfile(this.deps.quality());
    const canvas = surface.createComposite();
    const videoTracks = canvas.captureStream(profile.frameRate).getVideoTracks();
    if (!videoTracks.length) throw new Error(M.noVideoTrack);
    const audioTracks = media.getAudioTracks().filter((track) => track.readyState === 'live');
    if (!audioTracks.length) throw new Error(M.noAudioTrack);
    for (const track of audioTracks) track.enabled = true;

    const stream = new MediaStream([...videoTracks, ...audioTracks]);
    const chunks: Blob[] = [];
    const candidates = getRecordingMimeCandidates(this.deps.hardwareEncodingEnabled(), this.deps.convertsToMp4());
    const recorder = chooseMediaRecorder(stream, candidates, profile, this.deps.recorderPlatform()!);
    const startedAt = this.now();
    const spool = this.deps.startSpool?.(recorder.mimeType || 'video/webm') ?? null;
    recorder.addEventListener('dataavailable', (event) => {
      if (!event.data || event.data.size === 0) return;
      chunks.push(event.data);
      spool?.append(event.data);
    });
    recorder.addEventListener('stop', () => void this.finishRecording(recorder, chunks, startedAt, stream, spool));
    recorder.addEventListener('error', () => this.recorderFailed(recorder, chunks, stream));
    // An unplugged microphone ends its track: what was recorded so far is kept and saved.
    for (const track of audioTracks) {
      track.addEventListener('ended', () => {
        if (this.mediaRecorder !== recorder || recorder.state !== 'recording') return;
        this.stopRecording();
        this.deps.showToast(M.microphoneLost);
      });
    }
    // The whole scene is painted before the recorder starts (a full page takes a while): the
    // recorded frames then cost a copy each from the first one on.
    surface.renderRecordingFrame();
    // Without a time slice the whole file arrives at the stop. A start that throws leaves no recorder behind
    // (and a spool that is never discarded, which the next start finds empty and drops).
    // An explicit undefined is not the same as no time slice to every recorder.
    if (spool) recorder.start(SPOOL_SLICE_MS);
    else recorder.start();
    this.mediaRecorder = recorder;
    this.recordingOutputStream = stream;
    this.recordedChunks = chunks;

    this.recordingStartedAt = startedAt;
    clearInterval(this.recordingTimer);
    this.recordingTimer = setInterval(() => this.updateRecordingTime(), CLOCK_INTERVAL_MS);
    const { recordBtn, recordBtnLabel, recordTime } = this.deps.controls;
    recordBtn.classList.add('recording');
    recordBtnLabel.textContent = '停止录制';
    recordTime.classList.add('active');
    this.deps.meter.startAudioMeter(media);
    this.updateRecordingTime();
    this.renderFrameLoop();
    this.deps.showToast(M.started);
  }

  /**
   * Paints a frame and books the next one while the recorder records: a
   * timer, not animation frames, so a hidden window keeps recording. Frames
   * keep to a fixed 30-a-second grid from the first one: a late frame does
   * not push every later one back, and a missed slot is skipped, not doubled.
   */
  private renderFrameLoop(firstFrameAt = performance.now()): void {
    if (this.mediaRecorder?.state !== 'recording') return;
    this.deps.surface.renderRecordingFrame();
    this.recordingFrameTimer = setTimeout(() => this.renderFrameLoop(firstFrameAt), nextFrameDelay(firstFrameAt, performance.now()));
  }

  updateRecordingTime(): void {
    const reading = readRecordingClock(this.now() - this.recordingStartedAt);
    const clock = this.deps.controls.recordTime;
    clock.textContent = reading.text;
    clock.setAttribute('datetime', reading.datetime);
  }

  stopRecording(): void {
    const recorder = this.mediaRecorder;
    if (!recorder || recorder.state !== 'recording') return;
    try {
      recorder.stop();
      this.deps.closeCamera();
    } catch (error) {
      this.resetRecordingUI();
      try {
        this.deps.closeCamera();
      } catch {
        // Already reporting the first failure.
      }
      this.deps.surface.releaseRecordingSurface();
      this.deps.showToast(error instanceof Error && error.message ? error.message : M.stopFailed);
      return;
    }
    this.resetRecordingUI();
    this.deps.showToast(M.finishing);
  }

  resetRecordingUI(): void {
    clearTimeout(this.recordingFrameTimer);
    this.recordingFrameTimer = undefined;
    clearInterval(this.recordingTimer);
    this.recordingTimer = undefined;
    this.deps.meter.stopAudioMeter();
    const { recordBtn, recordBtnLabel, recordTime } = this.deps.controls;
    recordBtn.classList.remove('recording');
    recordBtnLabel.textContent = '开始录制';
    recordTime.classList.remove('active');
  }

  private forget(recorder: MediaRecorder, chunks: Blob[], stream: MediaStream): void {
    if (this.mediaRecorder === recorder) this.mediaRecorder = null;
    if (this.recordedChunks === chunks) this.recordedChunks = null;
    if (this.recordingOutputStream === stream) this.recordingOutputStream = null;
  }

  private recorderFailed(recorder: MediaRecorder, chunks: Blob[], stream: MediaStream): void {
    for (const track of stream.getVideoTracks()) track.stop();
    this.resetRecordingUI();
    this.deps.closeCamera();
    this.deps.surface.releaseRecordingSurface();
    this.forget(recorder, chunks, stream);
    this.deps.showToast(M.recorderError);
  }

  /**
   * Saves what the recorder captured. The on-disk copy goes only once the
   * recording was handled (saved, downloaded, declined or empty); a failure
   * before that keeps it for the next start.
   */
  async finishRecording(
    recorder: MediaRecorder, chunks: Blob[], startedAt: number, stream: MediaStream, spool: RecordingSpoolHandle | null = null,
  ): Promise<void> {
    const type = recorder.mimeType || 'video/webm';
    let blob = new Blob(chunks, { type });
    chunks.length = 0;
    if (this.recordedChunks === chunks) this.recordedChunks = null;
    const duration = Math.max(1, this.now() - startedAt);
    for (const track of stream.getVideoTracks()) track.stop();
    this.deps.closeCamera();
    this.deps.surface.releaseRecordingSurface();
    // The stop event may come after an error event already reset everything.
    this.resetRecordingUI();
    try {
      if (blob.size === 0) {
        this.deps.showToast(M.empty);
      } else {
        if (type.includes('webm')) blob = await this.deps.fixWebmDuration(blob, duration);
        const fileName = recordingFileName(this.deps.boardName(), new Date(this.now()), type);
        await this.saveRecording(blob, fileName, type);
      }
      await spool?.discard();
    } finally {
      this.forget(recorder, chunks, stream);
    }
  }

  private async saveRecording(blob: Blob, fileName: string, type: string): Promise<void> {
    let answer: SaveAnswer;
    try {
      answer = await this.deps.save(blob, fileName, type);
    } catch (error) {
      console.warn('Saving the recording failed; downloading it instead', error);
      this.deps.download(blob, fileName);
      this.deps.showToast(M.folderUnavailable);
      return;
    }
    if (answer === false) {
      this.deps.showToast(M.cancelled);
      return;
    }
    if (answer === undefined) {
      this.deps.download(blob, fileName);
      this.deps.showToast(M.downloaded);
      return;
    }
    if (this.deps.convertsToMp4() && !type.includes('mp4')) {
      this.converting = true;
      try {
        answer = await this.deps.convertToMp4(answer);
      } catch (error) {
        this.deps.showToast(error instanceof Error && error.message ? error.message : `${M.convertFailed}${answer}`);
        return;
      } finally {
        this.converting = false;
      }
    }
    this.deps.showToast(`${M.savedTo}${answer}`);
  }
}
