// The settings dialog's recording rows: the quality (video bitrate) and, in
// the desktop host, the preferred video encoder with what the machine has.
import {
  type HardwareEncoderStatus,
  INITIAL_ENCODER_STATUS,
  encoderStatusFromAnswer,
  getHardwareEncoderOptionState,
  hardwareEncoderPreferenceLabel,
  hardwareEncodingStatusText,
  normalizeHardwareEncoderPreference,
} from '../output/recording/hardware-encoders';
import { recordingQualityDetails, type RecordingQuality } from '../output/recording/recording-profile';

export interface RecordingSettingsDeps {
  inHost: boolean;
  quality(): RecordingQuality;
  preference(): string;
  /** Stores the choices and saves the preferences record. */
  setQuality(quality: RecordingQuality): void;
  setPreference(preference: string): void;
  /** The host's encoder report (`get_hardware_encoder_status`). */
  readEncoderStatus(): Promise<unknown>;
  showToast(text: string): void;
  root?: Document;
}

export class RecordingSettings {
  hardwareEncoderStatus: HardwareEncoderStatus = { ...INITIAL_ENCODER_STATUS, encoders: [] };
  private readonly root: Document;

  constructor(private readonly deps: RecordingSettingsDeps) {
    this.root = deps.root ?? document;
  }

  private element<T extends HTMLElement>(id: string): T {
    return this.root.getElementById(id) as T;
  }

  bind(): void {
    this.element<HTMLSelectElement>('recordingQualitySelect').addEventListener('change', (event) => {
      const value = (event.target as HTMLSelectElement).value;
      this.deps.setQuality(value === 'hd' ? 'hd' : 'standard');
      this.updateRecordingQualityUI();
    });
    this.element<HTMLSelectElement>('hardwareEncoderSelect').addEventListener('change', (event) => {
      const preference = normalizeHardwareEncoderPreference((event.target as HTMLSelectElement).value);
      this.deps.setPreference(preference);
      this.updateHardwareEncodingStatus();
      this.deps.showToast(`编码方式：${hardwareEncoderPreferenceLabel(preference)}`);
    });
    this.updateRecordingQualityUI();
    this.updateHardwareEncodingStatus();
  }

  updateRecordingQualityUI(): void {
    const quality = this.deps.quality();
    this.element<HTMLSelectElement>('recordingQualitySelect').value = quality;
    this.element('recordingQualityDetails').textContent = recordingQualityDetails(quality);
  }

  /** Asks the host once at start-up what the machine can encode with. */
  async refreshHardwareEncoderStatus(): Promise<void> {
    if (!this.deps.inHost) {
      this.hardwareEncoderStatus = { available: null, encoders: [], message: '网页版使用浏览器编码器' };
    } else {
      try {
        this.hardwareEncoderStatus = encoderStatusFromAnswer(await this.deps.readEncoderStatus());
      } catch (error) {
        console.warn('Hardware encoder detection failed', error);
        this.hardwareEncoderStatus = { available: false, encoders: [], message: '无法检测 Windows 硬件编码器，将自动回退浏览器编码' };
      }
    }
    this.updateHardwareEncodingStatus();
  }

  updateHardwareEncodingStatus(): void {
    const section = this.element('hardwareEncodingSettings');
    section.hidden = !this.deps.inHost;
    const status = this.hardwareEncoderStatus;
    if (this.deps.inHost) {
      let options = getHardwareEncoderOptionState(status.encoders, this.deps.preference());
      // A vendor the machine turned out not to have: back to automatic, remembered at once.
      if (status.available !== null && !options.some((option) => option.selected && option.available)) {
        this.deps.setPreference('auto');
        options = getHardwareEncoderOptionState(status.encoders, 'auto');
      }
      const select = this.element<HTMLSelectElement>('hardwareEncoderSelect');
      select.replaceChildren(
        ...options.map((option) => {
          const element = this.root.createElement('option');
          element.value = option.id;
          element.textContent = option.available ? option.label : `${option.label}（未检测到）`;
          element.disabled = !option.available;
          element.selected = option.selected;
          return element;
        }),
      );
    }
    this.element('hardwareEncodingStatus').textContent = hardwareEncodingStatusText(this.deps.inHost, status, this.deps.preference());
  }
}
