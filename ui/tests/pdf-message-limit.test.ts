// The limit on what pdf.js's worker may send the board in one message: a
// page's operators merged into one huge path never leave the worker, while
// ordinary messages and binary picture data pass.
import { describe, expect, test } from 'vitest';
import { MAX_MESSAGE_ELEMENTS, countArrayElements, limitWorkerMessages } from '../src/import/pdf/message-limit';

describe('counting a message', () => {
  test.each([
    ['nothing', null, 0],
    ['a number', 7, 0],
    ['an operator chunk', { chunk: { operatorList: { fnArray: [91, 22], argsArray: [[[13, 14], [0, 0, 1, 1], [0, 0, 1, 1]], null] } } }, 2 + 2 + 3 + 2 + 4 + 4],
    ['a picture as bytes', { data: new Uint8ClampedArray(1_000_000), width: 500, height: 500 }, 0],
  ])('%s', (_name, message, count) => {
    expect(countArrayElements(message)).toBe(count);
  });

  test('stops counting once past the limit', () => {
    const many = Array.from({ length: 10 }, () => new Array<number>(1000).fill(1));
    expect(countArrayElements(many, 2500)).toBeLessThan(10 * 1000);
    expect(countArrayElements(many, 2500)).toBeGreaterThan(2500);
  });
});

describe('a worker with the limit', () => {
  class WorkerGlobalScope {
    sent: unknown[] = [];
    closed = false;
    postMessage(message: unknown) {
      this.sent.push(message);
    }
    close() {
      this.closed = true;
    }
  }

  test('sends ordinary messages and ends itself instead of sending one over the limit', () => {
    const scope = Object.assign(new WorkerGlobalScope(), { WorkerGlobalScope });
    limitWorkerMessages(scope as unknown as typeof globalThis);
    const small = { fnArray: [1, 2, 3], argsArray: [null, null, null] };
    scope.postMessage(small);
    const merged = { fnArray: [91], argsArray: [[new Array<number>(5_000_000).fill(19), new Array<number>(MAX_MESSAGE_ELEMENTS).fill(0), []]] };
    scope.postMessage(merged);
    expect(scope.sent).toEqual([small]);
    expect(scope.closed).toBe(true);
  });

  test('outside a worker nothing changes', () => {
    const page = { postMessage: () => undefined };
    const original = page.postMessage;
    limitWorkerMessages(page as unknown as typeof globalThis);
    expect(page.postMessage).toBe(original);
  });
});
