// A frame's JSON text, written from each committed stroke's cached JSON so a
// frame of a full page does not serialise thousands of unchanged strokes
// again. The text equals JSON.stringify of the frame: peers parse it as any
// other message.
import type { OverlayMessage } from './messages';

const isObject = (value: unknown): value is object => typeof value === 'object' && value !== null;

export class FrameTextWriter {
  /** Keyed by the committed stroke record, which never changes after commit. */
  private readonly strokeTexts = new WeakMap<object, string>();

  text(message: OverlayMessage<'overlay-frame'>): string {
    return objectText(message, (key, value) =>
      key === 'payload' && isObject(value)
        ? objectText(value, (field, page) => (field === 'page' && isObject(page) ? this.pageText(page) : undefined))
        : undefined,
    );
  }

  private pageText(page: object): string {
    return objectText(page, (field, strokes) => (field === 'strokes' && Array.isArray(strokes) ? this.strokesText(strokes) : undefined));
  }

  private strokesText(strokes: unknown[]): string {
    const parts: string[] = [];
    for (let i = 0; i < strokes.length; i++) {
      const stroke = strokes[i];
      if (!isObject(stroke)) {
        parts.push(JSON.stringify(stroke) ?? 'null');
        continue;
      }
      let text = this.strokeTexts.get(stroke);
      if (text === undefined) {
        text = JSON.stringify(stroke);
        this.strokeTexts.set(stroke, text);
      }
      parts.push(text);
    }
    return `[${parts.join(',')}]`;
  }
}

/**
 * An object's JSON as JSON.stringify writes it (same field order, fields
 * whose value JSON cannot write left out), with the text of chosen fields
 * given by `special`. Only for plain data: no `toJSON` on `object` itself.
 */
function objectText(object: object, special: (key: string, value: unknown) => string | undefined): string {
  const fields = object as Record<string, unknown>;
  const parts: string[] = [];
  for (const key of Object.keys(fields)) {
    const value = fields[key];
    const text = special(key, value) ?? (JSON.stringify(value) as string | undefined);
    if (text !== undefined) parts.push(`${JSON.stringify(key)}:${text}`);
  }
  return `{${parts.join(',')}}`;
}
