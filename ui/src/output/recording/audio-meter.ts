// The microphone level under the record button: loudness of the last few
// milliseconds, smoothed so the bar moves calmly, as a percentage.

export const METER_FFT_SIZE = 256;
export const METER_SMOOTHING = 0.82;

/** The smoothed level (0–1) after one reading of time-domain bytes. */
export function nextMeterLevel(samples: ArrayLike<number>, previous: number): number {
  let sum = 0;
  for (let i = 0; i < samples.length; i++) {
    const value = (samples[i] - 128) / 128;
    sum += value * value;
  }
  const rms = samples.length ? Math.sqrt(sum / samples.length) : 0;
  const level = Math.min(1, Math.max(0, (rms - 0.012) / 0.18));
  return 0.68 * previous + 0.32 * level;
}

export interface MeterElements {
  meter: HTMLElement;
  fill: HTMLElement;
  value: HTMLElement;
}

/**
 * Attaches an analyser to the recorded stream and shows its level once per
 * animation frame while `running()` holds. The audio context is created once
 * and kept: browsers limit how many a page may open.
 */
export class AudioMeter {
  audioContext: AudioContext | null = null;
  audioAnalyser: AnalyserNode | null = null;
  audioMeterSource: MediaStreamAudioSourceNode | null = null;
  audioMeterStream: MediaStream | null = null;
  audioMeterData: Uint8Array<ArrayBuffer> | null = null;
  audioMeterFrame = 0;
  audioMeterLevel = 0;

  constructor(
    private readonly els: MeterElements,
    private readonly running: () => boolean,
  ) {}

  setupAudioMeter(stream: MediaStream | null): boolean {
    const AudioContextClass = globalThis.AudioContext;
    if (!stream || typeof AudioContextClass !== 'function') return false;
    try {
      this.audioContext ??= new AudioContextClass();
      if (this.audioContext.state === 'suspended') void this.audioContext.resume().catch(() => undefined);
      if (this.audioMeterStream !== stream) {
        this.audioMeterSource?.disconnect();
        const analyser = this.audioContext.createAnalyser();
        analyser.fftSize = METER_FFT_SIZE;
        analyser.smoothingTimeConstant = METER_SMOOTHING;
        this.audioMeterSource = this.audioContext.createMediaStreamSource(stream);
        this.audioMeterSource.connect(analyser);
        this.audioAnalyser = analyser;
        this.audioMeterData = new Uint8Array(METER_FFT_SIZE);
        this.audioMeterStream = stream;
      }
      return true;
    } catch {
      return false;
    }
  }

  startAudioMeter(stream: MediaStream | null): void {
    this.els.meter.hidden = false;
    this.setupAudioMeter(stream);
    if (!this.running()) return;
    const tick = () => {
      if (!this.running()) return;
      if (this.audioAnalyser && this.audioMeterData) {
        this.audioAnalyser.getByteTimeDomainData(this.audioMeterData);
        this.audioMeterLevel = nextMeterLevel(this.audioMeterData, this.audioMeterLevel);
        this.show(Math.round(100 * this.audioMeterLevel));
      }
      this.audioMeterFrame = requestAnimationFrame(tick);
    };
    cancelAnimationFrame(this.audioMeterFrame);
    this.audioMeterFrame = requestAnimationFrame(tick);
  }

  stopAudioMeter(): void {
    cancelAnimationFrame(this.audioMeterFrame);
    this.audioMeterFrame = 0;
    this.audioMeterLevel = 0;
    this.show(0);
    this.els.meter.hidden = true;
  }

  private show(percent: number): void {
    this.els.fill.style.width = `${percent}%`;
    this.els.value.textContent = `${percent}%`;
  }
}
