// The preferred video encoder: the choices, which of them the machine's
// encoders make available, and the status line the settings show. Only the
// software choice changes what the recorder is asked for (WebM first); the
// vendor choices are remembered and shown, and the platform picks the chip.
import {
  type HardwareEncoderPreference,
  normalizeHardwareEncoderPreference,
} from '../../shell/preferences';

export { normalizeHardwareEncoderPreference };

export const HARDWARE_ENCODER_PREFERENCES: ReadonlyArray<{ id: HardwareEncoderPreference; label: string }> = [
  { id: 'auto', label: '自动选择（独显 → 集显 → 软件）' },
  { id: 'nvidia', label: 'NVIDIA 硬件编码（独立显卡）' },
  { id: 'amd', label: 'AMD VCN / AMF（AMD 显卡）' },
  { id: 'intel', label: 'Intel Quick Sync（Intel 集成显卡 / Intel Arc）' },
  { id: 'software', label: 'WebView2 软件编码' },
];

/** What the host reported about the machine's encoders; `available` null while not known. */
export interface HardwareEncoderStatus {
  available: boolean | null;
  encoders: string[];
  message: string;
}

export const INITIAL_ENCODER_STATUS: HardwareEncoderStatus = Object.freeze({
  available: null,
  encoders: [],
  message: '正在检测 Windows 硬件编码器…',
}) as HardwareEncoderStatus;

export type EncoderFamily = 'nvidia' | 'amd' | 'intel';

export function detectHardwareEncoderFamilies(encoders: readonly unknown[]): Set<EncoderFamily> {
  const families = new Set<EncoderFamily>();
  for (const encoder of Array.isArray(encoders) ? encoders : []) {
    const name = String(encoder).toLowerCase();
    if (name.includes('nvidia') || name.includes('nvenc')) families.add('nvidia');
    else if (name.includes('amd') || name.includes('amf') || name.includes('vcn')) families.add('amd');
    else if (name.includes('intel') || name.includes('quick sync') || name.includes('qsv')) families.add('intel');
  }
  return families;
}

export interface EncoderOptionState {
  id: HardwareEncoderPreference;
  label: string;
  available: boolean;
  selected: boolean;
}

export function getHardwareEncoderOptionState(encoders: readonly unknown[], preference: unknown): EncoderOptionState[] {
  const families = detectHardwareEncoderFamilies(encoders);
  const chosen = normalizeHardwareEncoderPreference(preference);
  return HARDWARE_ENCODER_PREFERENCES.map(({ id, label }) => ({
    id,
    label,
    available: id === 'auto' || id === 'software' || families.has(id as EncoderFamily),
    selected: id === chosen,
  }));
}

export function hardwareEncoderPreferenceLabel(id: unknown): string {
  const known = HARDWARE_ENCODER_PREFERENCES.find((entry) => entry.id === id);
  return (known ?? HARDWARE_ENCODER_PREFERENCES[0]).label;
}

/** The status line under the encoder choice; `inHost` false in a browser. */
export function hardwareEncodingStatusText(inHost: boolean, status: HardwareEncoderStatus, preference: string): string {
  if (!inHost) return '网页版由浏览器自动选择编码器';
  if (status.available === true) {
    const found = status.encoders.length ? `；已检测到：${status.encoders.join('、')}` : '';
    return `首选：${hardwareEncoderPreferenceLabel(preference)}${found}`;
  }
  if (status.available === false) {
    if (preference === 'software') return '首选：WebView2 软件编码';
    return status.message || '未检测到硬件编码器，将自动回退浏览器编码';
  }
  return '正在检测 Windows 硬件编码器…';
}

/** The host's answer as a status record: an empty answer says it could not be read. */
export function encoderStatusFromAnswer(answer: unknown): HardwareEncoderStatus {
  if (!answer || typeof answer !== 'object') return { available: false, encoders: [], message: '无法读取硬件编码器状态' };
  const record = answer as Record<string, unknown>;
  return {
    available: typeof record.available === 'boolean' ? record.available : false,
    encoders: Array.isArray(record.encoders) ? record.encoders.map(String) : [],
    message: typeof record.message === 'string' ? record.message : '',
  };
}
