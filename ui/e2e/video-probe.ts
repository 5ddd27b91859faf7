// Reading recorded files the way a player does: ffprobe for the container's
// facts and ffmpeg for a frame at a given time (Debian's ffmpeg).
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { PNG } from 'pngjs';
import { pixelAt } from './export-session';

const run = promisify(execFile);

export interface VideoFacts {
  formatName: string;
  /** Seconds; NaN when the container states none. */
  duration: number;
  video: { codec: string; width: number; height: number } | null;
  audio: { codec: string } | null;
}

export async function probeVideo(path: string): Promise<VideoFacts> {
  const { stdout } = await run('ffprobe', ['-v', 'error', '-show_format', '-show_streams', '-of', 'json', path]);
  const facts = JSON.parse(stdout) as {
    format: { format_name: string; duration?: string };
    streams: { codec_type: string; codec_name: string; width?: number; height?: number }[];
  };
  const video = facts.streams.find((stream) => stream.codec_type === 'video');
  const audio = facts.streams.find((stream) => stream.codec_type === 'audio');
  return {
    formatName: facts.format.format_name,
    duration: Number(facts.format.duration ?? Number.NaN),
    video: video ? { codec: video.codec_name, width: video.width ?? 0, height: video.height ?? 0 } : null,
    audio: audio ? { codec: audio.codec_name } : null,
  };
}

/**
 * The frame shown at `seconds`. By default it is found by decoding from the
 * start (exact); `seek` jumps there through the container's index as a
 * player's seek bar does, which fails on a file that cannot be seeked.
 */
export async function frameAt(path: string, seconds: number, { seek = false } = {}): Promise<PNG> {
  const at = ['-ss', String(seconds)];
  const { stdout } = await run(
    'ffmpeg',
    ['-v', 'error', ...(seek ? at : []), '-i', path, ...(seek ? [] : at), '-frames:v', '1', '-f', 'image2pipe', '-vcodec', 'png', '-'],
    { encoding: 'buffer', maxBuffer: 64 * 1024 * 1024 },
  );
  const bytes = stdout as unknown as Buffer;
  if (bytes.length === 0) throw new Error(`no frame at ${seconds} s in ${path}`);
  return PNG.sync.read(bytes);
}

/** The times of the video track's pictures, in order: the encoder may drop pictures when the machine is busy. */
export async function pictureTimes(path: string): Promise<number[]> {
  const { stdout } = await run('ffprobe', ['-v', 'error', '-select_streams', 'v', '-show_entries', 'packet=pts_time', '-of', 'csv=p=0', path]);
  return stdout.split('\n').filter((line) => line.trim() !== '').map(Number).filter(Number.isFinite).sort((a, b) => a - b);
}

/** Pixels within `rect` darker than `threshold` on every channel. */
export function countDark(png: PNG, rect: { x: number; y: number; width: number; height: number }, threshold = 110): number {
  let count = 0;
  for (let y = Math.max(0, rect.y); y < Math.min(png.height, rect.y + rect.height); y++) {
    for (let x = Math.max(0, rect.x); x < Math.min(png.width, rect.x + rect.width); x++) {
      const [r, g, b] = pixelAt(png, x, y);
      if (r < threshold && g < threshold && b < threshold) count++;
    }
  }
  return count;
}
