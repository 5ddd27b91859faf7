// The one capture stream that serves the camera picture and the recording's
// sound, and the camera and microphone chosen for it.
//
// Acquisitions and closes interleave through asynchronous waits: each of
// them raises `cameraRequestId`, and an acquisition that finds the counter
// changed when the platform answers stops its own stream, so the latest
// acquisition or close wins.
//
// A recording records the microphone track of the stream it started with.
// Switching the camera on while it runs therefore never replaces that stream:
// the camera is opened on its own and joined to the microphone's tracks in a
// new stream, and the microphone stays on throughout.
import { UnsupportedMediaError, captureErrorName } from './media-errors';

export interface MediaIds {
  cameraId: string;
  microphoneId: string;
}

/** The platform's capture facility, as this code uses it. */
export interface CapturePlatform {
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  /** A new stream holding these tracks. */
  joinTracks(tracks: MediaStreamTrack[]): MediaStream;
}

export interface MediaCaptureContext {
  /** The capture facility, or null where there is none. */
  platform(): CapturePlatform | null;
  /** Shows (or hides) the preview with the current stream; completes once it plays. */
  bindPreview(show: boolean): Promise<void>;
  /** Keeps the chosen devices with the board. */
  storeDevices(ids: MediaIds): void;
  showToast(text: string): void;
  isRecording(): boolean;
}

export interface MediaWants {
  /** The microphone is wanted. */
  audio?: boolean;
  /** The camera is wanted, shown in the preview. */
  showPreview?: boolean;
}

const CONNECTING_BOTH = '正在连接摄像头和麦克风…';
const CONNECTING_CAMERA = '正在连接摄像头…';
/** Errors after which the chosen devices are dropped for the defaults. */
const GONE_DEVICE_ERRORS = new Set(['OverconstrainedError', 'NotFoundError']);

/** What to ask the platform for. */
export function captureConstraints(wants: { camera: boolean; audio: boolean } & MediaIds): MediaStreamConstraints {
  return {
    video: wants.camera
      ? {
          width: { ideal: 1280 },
          height: { ideal: 720 },
          ...(wants.cameraId ? { deviceId: { exact: wants.cameraId } } : { facingMode: 'user' }),
        }
      : false,
    audio: wants.audio
      ? {
          echoCancellation: true,
          noiseSuppression: true,
          autoGainControl: true,
          ...(wants.microphoneId ? { deviceId: { exact: wants.microphoneId } } : {}),
        }
      : false,
  };
}

const live = (tracks: MediaStreamTrack[]) => tracks.filter((track) => track.readyState === 'live');
const stopTracks = (stream: MediaStream | null) => stream?.getTracks().forEach((track) => track.stop());
const deviceOf = (track: MediaStreamTrack | undefined): string => track?.getSettings?.().deviceId ?? '';

export class MediaCapture {
  mediaStream: MediaStream | null = null;
  cameraRequestId = 0;
  selectedCameraId = '';
  selectedMicrophoneId = '';

  constructor(private readonly context: MediaCaptureContext) {}

  get selectedDevices(): MediaIds {
    return { cameraId: this.selectedCameraId, microphoneId: this.selectedMicrophoneId };
  }

  /** Takes devices as the chosen ones (another board was opened). */
  useDevices(ids: MediaIds): void {
    this.selectedCameraId = ids.cameraId;
    this.selectedMicrophoneId = ids.microphoneId;
  }

  /** Chooses devices and keeps them with the board. */
  choose(ids: MediaIds): void {
    this.useDevices(ids);
    this.context.storeDevices(ids);
  }

  /** The microphone tracks a recording can record. */
  liveAudioTracks(): MediaStreamTrack[] {
    return live(this.mediaStream?.getAudioTracks() ?? []);
  }

  hasLiveVideo(): boolean {
    return live(this.mediaStream?.getVideoTracks() ?? []).length > 0;
  }

  /**
   * Answers a stream with what is wanted: the current one when it already
   * has it (and no fresh one is forced), otherwise a new one. Completes with
   * null when a later acquisition or a close overtook this one; fails with
   * the platform's capture error.
   */
  async ensureMedia(force = false, { audio = true, showPreview = true }: MediaWants = {}): Promise<MediaStream | null> {
    const stream = this.mediaStream;
    const recording = this.context.isRecording();
    if (!force && stream?.active) {
      const video = live(stream.getVideoTracks());
      const sound = live(stream.getAudioTracks());
      if ((!showPreview || video.length) && (!audio || sound.length)) {
        // The sound being recorded is never muted by showing or hiding the camera.
        if (!recording) sound.forEach((track) => (track.enabled = audio));
        video.forEach((track) => (track.enabled = showPreview));
        await this.context.bindPreview(showPreview);
        return stream;
      }
      if (recording && sound.length && showPreview) return this.addCamera(stream, sound);
    }
    const platform = this.context.platform();
    if (!platform) throw new UnsupportedMediaError();
    stopTracks(stream);
    this.mediaStream = null;
    const request = ++this.cameraRequestId;
    this.context.showToast(audio ? CONNECTING_BOTH : CONNECTING_CAMERA);
    const next = await this.request(platform, { camera: showPreview, audio });
    if (request !== this.cameraRequestId) {
      stopTracks(next);
      return null;
    }
    this.mediaStream = next;
    this.keepActualDevices(next);
    await this.context.bindPreview(showPreview);
    return next;
  }

  /**
   * Makes any pending acquisition lose. With force every track stops and
   * the stream is forgotten; otherwise the tracks are only switched off, so
   * the camera comes back without asking for permission again.
   */
  release(force: boolean): void {
    this.cameraRequestId++;
    const stream = this.mediaStream;
    if (!stream) return;
    if (force) {
      stopTracks(stream);
      this.mediaStream = null;
    } else {
      stream.getTracks().forEach((track) => (track.enabled = false));
    }
  }

  /** Opens the camera beside the microphone being recorded; the new stream holds both. */
  private async addCamera(stream: MediaStream, sound: MediaStreamTrack[]): Promise<MediaStream | null> {
    const platform = this.context.platform();
    if (!platform) throw new UnsupportedMediaError();
    const request = ++this.cameraRequestId;
    this.context.showToast(CONNECTING_CAMERA);
    const camera = await this.request(platform, { camera: true, audio: false });
    if (request !== this.cameraRequestId || this.mediaStream !== stream) {
      stopTracks(camera);
      return null;
    }
    // Camera tracks of the old stream are ended ones; the sound tracks go on as they are.
    const next = platform.joinTracks([...camera.getVideoTracks(), ...sound]);
    this.mediaStream = next;
    this.keepActualDevices(next);
    await this.context.bindPreview(true);
    return next;
  }

  /** One request; an exact device that has gone away is dropped for the defaults and asked once more. */
  private async request(platform: CapturePlatform, wants: { camera: boolean; audio: boolean }): Promise<MediaStream> {
    const chosen = this.selectedDevices;
    try {
      return await platform.getUserMedia(captureConstraints({ ...wants, ...chosen }));
    } catch (error) {
      if (!GONE_DEVICE_ERRORS.has(captureErrorName(error)) || (!chosen.cameraId && !chosen.microphoneId)) throw error;
      this.useDevices({ cameraId: '', microphoneId: '' });
      return platform.getUserMedia(captureConstraints({ ...wants, cameraId: '', microphoneId: '' }));
    }
  }

  /** The devices the platform actually opened become the board's choice. */
  private keepActualDevices(stream: MediaStream): void {
    this.choose({
      cameraId: deviceOf(stream.getVideoTracks()[0]) || this.selectedCameraId,
      microphoneId: deviceOf(stream.getAudioTracks()[0]) || this.selectedMicrophoneId,
    });
  }
}
