// The web platform's capture facility and device list, behind the small
// interfaces the camera code uses (so that code runs against fakes in tests).
import type { DeviceInfo } from './device-picker';
import type { CapturePlatform } from './media-capture';

const platformDevices = (): MediaDevices | undefined =>
  typeof navigator === 'undefined' ? undefined : (navigator.mediaDevices as MediaDevices | undefined);

/** getUserMedia, or null where the page cannot capture (no secure context, an old web-view). */
export function browserCapturePlatform(): CapturePlatform | null {
  const devices = platformDevices();
  if (typeof devices?.getUserMedia !== 'function') return null;
  return {
    getUserMedia: (constraints) => devices.getUserMedia(constraints),
    joinTracks: (tracks) => new MediaStream(tracks),
  };
}

/** The cameras and microphones, or null where they cannot be listed. */
export async function listBrowserDevices(): Promise<readonly DeviceInfo[] | null> {
  const devices = platformDevices();
  if (typeof devices?.enumerateDevices !== 'function') return null;
  return devices.enumerateDevices();
}

/** Calls `listener` whenever a device is plugged in or removed. */
export function onDeviceListChange(listener: () => void): void {
  platformDevices()?.addEventListener?.('devicechange', listener);
}
