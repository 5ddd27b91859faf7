// A capture facility for tests under Node: cameras and microphones by id,
// streams of tracks that can be stopped, and requests that can be held and
// answered in any order, so races between acquisitions can be played out.
import type { CapturePlatform, MediaCaptureContext, MediaIds } from '../src/output/camera/media-capture';

export class FakeTrack {
  readyState: 'live' | 'ended' = 'live';
  enabled = true;
  constructor(
    readonly kind: 'video' | 'audio',
    readonly deviceId: string,
  ) {}
  stop(): void {
    this.readyState = 'ended';
  }
  getSettings(): { deviceId: string } {
    return { deviceId: this.deviceId };
  }
}

export class FakeStream {
  constructor(readonly tracks: FakeTrack[]) {}
  get active(): boolean {
    return this.tracks.some((track) => track.readyState === 'live');
  }
  getTracks(): FakeTrack[] {
    return [...this.tracks];
  }
  getVideoTracks(): FakeTrack[] {
    return this.tracks.filter((track) => track.kind === 'video');
  }
  getAudioTracks(): FakeTrack[] {
    return this.tracks.filter((track) => track.kind === 'audio');
  }
}

type Wanted = boolean | { deviceId?: { exact: string } } | undefined;

const named = (name: string) => Object.assign(new Error(name), { name });

interface Request {
  constraints: MediaStreamConstraints;
  answer(): void;
}

export class FakeCapturePlatform implements CapturePlatform {
  cameras = ['cam-1', 'cam-2', 'cam-3'];
  microphones = ['mic-1', 'mic-2'];
  /** Every stream handed out, in order. */
  readonly streams: FakeStream[] = [];
  /** Requests waiting for `answer` while held. */
  readonly waiting: Request[] = [];
  readonly constraints: MediaStreamConstraints[] = [];
  /** Each request fails with this error name. */
  failWith = '';
  held = false;

  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream> {
    this.constraints.push(constraints);
    return new Promise((resolve, reject) => {
      const answer = () => {
        try {
          resolve(this.open(constraints) as unknown as MediaStream);
        } catch (error) {
          reject(error);
        }
      };
      if (this.held) this.waiting.push({ constraints, answer });
      else answer();
    });
  }

  joinTracks(tracks: MediaStreamTrack[]): MediaStream {
    return new FakeStream(tracks as unknown as FakeTrack[]) as unknown as MediaStream;
  }

  /** Answers the waiting request at `index` (the oldest by default). */
  answer(index = 0): void {
    this.waiting.splice(index, 1)[0].answer();
  }

  answerAll(): void {
    while (this.waiting.length) this.answer();
  }

  private open(constraints: MediaStreamConstraints): FakeStream {
    if (this.failWith) throw named(this.failWith);
    const tracks: FakeTrack[] = [];
    const pick = (wanted: Wanted, ids: string[], kind: 'video' | 'audio') => {
      if (!wanted) return;
      const exact = typeof wanted === 'object' ? wanted.deviceId?.exact : undefined;
      if (exact !== undefined && !ids.includes(exact)) throw named('OverconstrainedError');
      if (!ids.length) throw named('NotFoundError');
      tracks.push(new FakeTrack(kind, exact ?? ids[0]));
    };
    pick(constraints.video as Wanted, this.cameras, 'video');
    pick(constraints.audio as Wanted, this.microphones, 'audio');
    const stream = new FakeStream(tracks);
    this.streams.push(stream);
    return stream;
  }
}

/** Everything a MediaCapture tells the page around it. */
export class CaptureRecorder implements MediaCaptureContext {
  readonly toasts: string[] = [];
  readonly stored: MediaIds[] = [];
  /** Each preview binding: shown or hidden. */
  readonly previews: boolean[] = [];
  recording = false;

  constructor(readonly fake: FakeCapturePlatform | null) {}

  platform(): CapturePlatform | null {
    return this.fake;
  }
  bindPreview(show: boolean): Promise<void> {
    this.previews.push(show);
    return Promise.resolve();
  }
  storeDevices(ids: MediaIds): void {
    this.stored.push({ ...ids });
  }
  showToast(text: string): void {
    this.toasts.push(text);
  }
  isRecording(): boolean {
    return this.recording;
  }
}

export const asFake = (stream: MediaStream | null) => stream as unknown as FakeStream | null;

/** Lets every promise that is already settled run its reactions. */
export const settle = () => new Promise((done) => setTimeout(done, 0));
