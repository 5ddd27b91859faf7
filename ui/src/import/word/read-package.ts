// A Word file's parts, read from its ZIP within a budget. A ZIP states how
// large each part becomes once inflated, but nothing holds it to that: a file
// of one megabyte can inflate to gigabytes. So the declared sizes are checked
// before a part is inflated, and the part is inflated in small steps that
// stop as soon as it grows past what it declared or past the caps.
import { Unzip, UnzipInflate, type UnzipFile } from 'fflate';
import { ImportOverBudget } from '../import-budget';

export interface PackageLimits {
  /** Most parts a package may have. */
  parts: number;
  /** Largest part once inflated, bytes. */
  partBytes: number;
  /** Largest sum of all parts once inflated, bytes. */
  totalBytes: number;
}

/** Far above any real document (a Word file of a thousand photos stays under them), far below what hurts. */
export const PACKAGE_LIMITS: PackageLimits = { parts: 10_000, partBytes: 64 << 20, totalBytes: 256 << 20 };

/** Compressed bytes handed to the inflater at a time: at most about 16 MB can come out of one step. */
const STEP_BYTES = 16 << 10;

/**
 * The package's parts by name. Fails with the budget message when the file is
 * not a ZIP, is cut short, uses a compression other than deflate, or goes past
 * a limit.
 */
export function readPackage(bytes: Uint8Array, limits: PackageLimits = PACKAGE_LIMITS): Map<string, Uint8Array> {
  const parts = new Map<string, Uint8Array>();
  let count = 0;
  let total = 0;
  let declaredTotal = 0;
  const overBudget = () => new ImportOverBudget();

  const unzip = new Unzip((file: UnzipFile) => {
    if (++count > limits.parts) throw overBudget();
    const declared = file.originalSize;
    if (declared !== undefined) {
      declaredTotal += declared;
      if (declared > limits.partBytes || declaredTotal > limits.totalBytes) throw overBudget();
    }
    const chunks: Uint8Array[] = [];
    let size = 0;
    file.ondata = (error, data, final) => {
      if (error) throw error instanceof ImportOverBudget ? error : overBudget();
      size += data.length;
      total += data.length;
      if (size > limits.partBytes || total > limits.totalBytes || (declared !== undefined && size > declared)) throw overBudget();
      chunks.push(data);
      if (final && !file.name.endsWith('/')) parts.set(file.name, join(chunks, size));
    };
    file.start();
  });
  unzip.register(UnzipInflate);

  try {
    for (let offset = 0; offset < bytes.length; offset += STEP_BYTES) unzip.push(bytes.subarray(offset, offset + STEP_BYTES));
    unzip.push(new Uint8Array(0), true);
  } catch (error) {
    throw error instanceof ImportOverBudget ? error : overBudget();
  }
  if (!parts.size) throw overBudget();
  return parts;
}

function join(chunks: readonly Uint8Array[], size: number): Uint8Array {
  if (chunks.length === 1) return chunks[0];
  const joined = new Uint8Array(size);
  let offset = 0;
  for (const chunk of chunks) {
    joined.set(chunk, offset);
    offset += chunk.length;
  }
  return joined;
}
