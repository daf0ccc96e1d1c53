import { afterEach, describe, expect, it, vi } from 'vitest';
import { GRAMMAR_RELEASE_MS, windowGrammarChecker } from './checker';
import type { ToWorker } from './protocol';

// A worker that answers every check with no findings, and counts its lives.
const made: FakeWorker[] = [];
class FakeWorker {
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: ((event: { message: string }) => void) | null = null;
  terminated = false;
  received: ToWorker[] = [];
  constructor() {
    made.push(this);
  }
  postMessage(message: ToWorker) {
    this.received.push(message);
    if (message.type === 'check') queueMicrotask(() => this.onmessage?.({ data: { type: 'checked', id: message.id, findings: message.texts.map(() => []) } }));
  }
  terminate() {
    this.terminated = true;
  }
}

describe("the window's grammar checker", () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it('lets its worker go a while after the last scene stops checking, and starts a new one when needed', async () => {
    vi.stubGlobal('Worker', FakeWorker);
    vi.useFakeTimers();
    const checker = windowGrammarChecker();
    checker.configure('British', ['TheirToThere']);
    checker.setInUse(true);
    expect(await checker.check(['One.', 'Two.'])).toEqual([[], []]);
    const first = made.at(-1)!;
    expect(first.received[0]).toEqual({ type: 'configure', dialect: 'British', rulesOff: ['TheirToThere'] });

    checker.setInUse(false);
    vi.advanceTimersByTime(GRAMMAR_RELEASE_MS - 1);
    checker.setInUse(true); // another scene opened in time: the worker stays
    vi.advanceTimersByTime(GRAMMAR_RELEASE_MS * 2);
    expect(first.terminated).toBe(false);

    checker.setInUse(false);
    vi.advanceTimersByTime(GRAMMAR_RELEASE_MS);
    expect(first.terminated).toBe(true);

    expect(await checker.check(['Three.'])).toEqual([[]]);
    const second = made.at(-1)!;
    expect(second).not.toBe(first);
    // The new worker reads the same English and rules before its first check.
    expect(second.received[0]).toEqual({ type: 'configure', dialect: 'British', rulesOff: ['TheirToThere'] });
  });
});
