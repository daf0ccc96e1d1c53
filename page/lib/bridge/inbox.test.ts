import { afterEach, describe, expect, it, vi } from 'vitest';
import { pacedInbox, windowPacing, type Pacing } from './inbox';

// A clock and frames driven by the test: each message "costs" the time the handler adds.
function fakeWindow() {
  let clock = 0;
  let frameCallbacks: Array<() => void> = [];
  let tasks: Array<() => void> = [];
  const pacing: Pacing = {
    now: () => clock,
    nextFrame: (fn) => frameCallbacks.push(fn),
    later: (fn) => tasks.push(fn),
  };
  return {
    pacing,
    spend: (ms: number) => (clock += ms),
    /** Draws a frame, then runs the tasks posted meanwhile (as the engine does after a frame). */
    frame() {
      clock += 1;
      const callbacks = frameCallbacks;
      frameCallbacks = [];
      callbacks.forEach((fn) => fn());
      const posted = tasks;
      tasks = [];
      posted.forEach((fn) => fn());
    },
  };
}

afterEach(() => vi.restoreAllMocks());

describe('paced inbox', () => {
  it('handles a message at once, and a burst a budget per frame, in the order the messages came', () => {
    const w = fakeWindow();
    const handled: string[] = [];
    const inbox = pacedInbox(
      (text) => {
        handled.push(text);
        w.spend(3);
      },
      8,
      w.pacing,
    );
    inbox.receive('a');
    expect(handled).toEqual(['a']);
    ['b', 'c', 'd', 'e', 'f', 'g', 'h'].forEach((t) => inbox.receive(t));
    // a, b and c took 9 ms: the rest wait for the frame.
    expect(handled).toEqual(['a', 'b', 'c']);
    expect(inbox.waiting).toBe(5);
    w.frame();
    expect(handled).toEqual(['a', 'b', 'c', 'd', 'e', 'f']);
    // One that comes while others wait goes behind them.
    inbox.receive('i');
    expect(handled).toHaveLength(6);
    w.frame();
    expect(handled).toEqual(['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i']);
    expect(inbox.waiting).toBe(0);
    // A frame drawn since the last handling gives a fresh budget: the next message goes at once.
    w.frame();
    inbox.receive('j');
    expect(handled.at(-1)).toBe('j');
  });

  it('keeps handling the messages behind one whose handler throws', () => {
    const w = fakeWindow();
    const reported = vi.fn();
    vi.stubGlobal('reportError', reported);
    const handled: string[] = [];
    const inbox = pacedInbox(
      (text) => {
        w.spend(5);
        if (text === 'bad') throw new Error('listener failed');
        handled.push(text);
      },
      8,
      w.pacing,
    );
    ['a', 'b', 'bad', 'c', 'd'].forEach((t) => inbox.receive(t));
    w.frame();
    w.frame();
    expect(handled).toEqual(['a', 'b', 'c', 'd']);
    expect(reported).toHaveBeenCalledWith(expect.objectContaining({ message: 'listener failed' }));
    vi.unstubAllGlobals();
  });

  it('goes on without frames, as in a hidden window, and runs a frame callback once', () => {
    vi.useFakeTimers();
    vi.stubGlobal('requestAnimationFrame', () => 0);
    const fn = vi.fn();
    windowPacing.nextFrame(fn);
    expect(fn).not.toHaveBeenCalled();
    vi.advanceTimersByTime(100);
    expect(fn).toHaveBeenCalledTimes(1);

    vi.stubGlobal('requestAnimationFrame', (cb: () => void) => {
      cb();
      return 0;
    });
    const again = vi.fn();
    windowPacing.nextFrame(again);
    vi.advanceTimersByTime(200);
    expect(again).toHaveBeenCalledTimes(1);
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });
});
