// A frame's JSON text, written from each committed stroke's cached JSON so a
// frame of a full page does not serialise thousands of unchanged strokes
// again. The text equals JSON.stringify of the frame: peers parse it as any
// other message.
import type { OverlayMessage } from './messages';

const isObject = (value: unknown): value is object => typeof value === 'object' && value !== null;

export class FrameTextWriter {
  /** Keyed by the committed stroke record, which never changes after commit. */
  private readonly strokeTexts = new WeakMap<object, string>();

  /** The frame's text; `payloadText` when the payload's text was already written. */
  text(message: OverlayMessage<'overlay-frame'>, payloadText = this.payloadText(message)): string {
    return objectText(message, (key) => (key === 'payload' ? payloadText : undefined));
  }

  /** The text of the frame's payload alone (what the relay stores). */
  payloadText(message: OverlayMessage<'overlay-frame'>): string {
    return objectText(message.payload, (field, page) => (field === 'page' && isObject(page) ? this.pageText(page) : undefined));
  }

  private pageText(page: object): string {
    return objectText(page, (field, strokes) => (field === 'strokes' && Array.isArray(strokes) ? this.strokesText(strokes) : undefined));
  }

  private strokesText(strokes: unknown[]): string {
    // Appending builds a rope of the cached texts; joining them into one
    // flat string first measured ten times slower on a page of 70 MB.
    let text = '[';
    for (let i = 0; i < strokes.length; i++) {
      const stroke = strokes[i];
      if (i > 0) text += ',';
      if (!isObject(stroke)) {
        text += JSON.stringify(stroke) ?? 'null';
        continue;
      }
      let strokeText = this.strokeTexts.get(stroke);
      if (strokeText === undefined) {
        strokeText = JSON.stringify(stroke);
        this.strokeTexts.set(stroke, strokeText);
      }
      text += strokeText;
    }
    return text + ']';
  }
}

/**
 * An object's JSON as JSON.stringify writes it (same field order, fields
 * whose value JSON cannot write left out), with the text of chosen fields
 * given by `special`. Only for plain data: no `toJSON` on `object` itself.
 */
function objectText(object: object, special: (key: string, value: unknown) => string | undefined): string {
  const fields = object as Record<string, unknown>;
  let written = '{';
  for (const key of Object.keys(fields)) {
    const value = fields[key];
    const text = special(key, value) ?? (JSON.stringify(value) as string | undefined);
    if (text === undefined) continue;
    if (written.length > 1) written += ',';
    written += JSON.stringify(key) + ':' + text;
  }
  return written + '}';
}
