// The channel id names one board's overlay link; the session id names one
// attempt at a peer link. Both are random bytes written as lower-case hex.
import { CHANNEL_ID_FAILURE, OVERLAY_CHANNEL_KEY, SESSION_ID_FAILURE } from './messages';

/** 32 hexadecimal digits, either case: what a link or storage may hold. */
export const OVERLAY_CHANNEL_PATTERN = /^[0-9a-fA-F]{32}$/;

const CHANNEL_ID_BYTES = 16;
const SESSION_ID_BYTES = 12;

/** Gives `count` random bytes, or nothing when the platform cannot. */
export type RandomBytes = (count: number) => ArrayLike<number> | null | undefined;

/** The platform's cryptographic source; answers nothing where there is none. */
export const cryptoRandomBytes: RandomBytes = (count) => {
  const source = typeof crypto === 'undefined' ? undefined : crypto;
  return source && typeof source.getRandomValues === 'function'
    ? source.getRandomValues(new Uint8Array(count))
    : null;
};

export function isOverlayChannelId(value: unknown): boolean {
  return OVERLAY_CHANNEL_PATTERN.test(String(value ?? '').trim());
}

/** A stored or linked channel id when it is one (lower-cased), else a new one. */
export function resolveOverlayChannelId(value: unknown, random: RandomBytes = cryptoRandomBytes): string {
  const text = String(value ?? '').trim().toLowerCase();
  if (isOverlayChannelId(text)) return text;
  return randomHex(random, CHANNEL_ID_BYTES, CHANNEL_ID_FAILURE);
}

/** The part of local storage the channel id needs. */
export interface ChannelIdStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/**
 * The publisher's channel id, kept in storage so the overlay link pasted
 * into OBS keeps working after a restart. Storage that fails reads as empty
 * and is not written; the link then changes with every activation.
 */
export function getPersistentOverlayChannelId(
  storage: ChannelIdStorage | null | undefined,
  random: RandomBytes = cryptoRandomBytes,
): string {
  let stored: string | null = null;
  try {
    stored = storage ? storage.getItem(OVERLAY_CHANNEL_KEY) : null;
  } catch (_error) {
    stored = null;
  }
  const id = resolveOverlayChannelId(stored, random);
  try {
    storage?.setItem(OVERLAY_CHANNEL_KEY, id);
  } catch (_error) {
    // A private window or a full quota: the id still serves this session.
  }
  return id;
}

export function createOverlaySessionId(random: RandomBytes = cryptoRandomBytes): string {
  return randomHex(random, SESSION_ID_BYTES, SESSION_ID_FAILURE);
}

function randomHex(random: RandomBytes, count: number, failure: string): string {
  let bytes: ArrayLike<number> | null | undefined;
  try {
    bytes = random(count);
  } catch (_error) {
    bytes = null;
  }
  if (!bytes || bytes.length !== count) throw new Error(failure);
  let text = '';
  for (let i = 0; i < count; i++) text += (bytes[i] & 0xff).toString(16).padStart(2, '0');
  return text;
}
