// Pictures taken in as they are: the file itself is stored, byte for byte,
// once its size is known and its pixels have been seen to decode.
import { uid } from '../model/records';
import type { PagePlacer } from './page-placer';
import { IMAGE_HEADER_BYTES, readImageHeaderSize } from './image-header';
import { MAX_IMAGE_EDGE, MAX_IMAGE_PIXELS } from './image-limits';
import { getImageDimensions } from './raster';

export { MAX_IMAGE_EDGE, MAX_IMAGE_PIXELS };

export const getImageUnreadableMessage = (name: string): string => `图片无法读取：${name}`;
export const getImageTooLargeMessage = (width: number, height: number): string =>
  `图片尺寸过大（${width} × ${height} 像素），请缩小到 5000 万像素以内再导入`;

function checkPixelSize({ width, height }: { width: number; height: number }): void {
  if (width * height > MAX_IMAGE_PIXELS || Math.max(width, height) > MAX_IMAGE_EDGE) throw new Error(getImageTooLargeMessage(width, height));
}

/** Checks that the picture can be shown: not empty, not too large, and its pixels decode. */
export async function checkImageFile(file: Blob, name: string): Promise<{ width: number; height: number }> {
  const unreadable = getImageUnreadableMessage(name);
  if (!file.size) throw new Error(unreadable);
  // The size before any decoding, from the header where we can read it (a
  // browser refuses to even measure a picture it finds too large), else from
  // the browser's own reading of it.
  const claimed = readImageHeaderSize(new Uint8Array(await file.slice(0, IMAGE_HEADER_BYTES).arrayBuffer()));
  const size = claimed ?? (await getImageDimensions(file, unreadable));
  if (!size.width || !size.height) throw new Error(unreadable);
  checkPixelSize(size);
  // A damaged file may have a good header and broken pixels: find out now
  // rather than leave an empty frame on the board. The decode's size is the
  // one the tiles are cut from.
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(file);
  } catch {
    throw new Error(unreadable);
  }
  const decoded = { width: bitmap.width, height: bitmap.height };
  bitmap.close();
  return decoded;
}

/** Places one picture at `top`; answers the y of the next item. */
export async function importImageFile(file: File, top: number, placer: PagePlacer): Promise<number> {
  const { width, height } = await checkImageFile(file, file.name);
  return placer.appendImportedBlob({
    blob: file,
    pixelWidth: width,
    pixelHeight: height,
    top,
    name: file.name,
    type: 'image',
    groupId: uid(),
    groupIndex: 0,
  });
}
