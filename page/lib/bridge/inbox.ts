// Messages from the host are handled in the order they came, paced by the window's frames.
//
// A burst of messages (a sync cycle hands over thousands of rows in a few messages, and each one
// re-renders what shows them) handled in one go keeps the window from drawing: the engine runs
// every queued message before the next frame, so the page stood still for a tenth of a second at
// a time. Here the page handles messages for at most `budgetMs` after the last frame; the ones that
// come later wait, in order, and are handled right after the next frame is drawn, a budget's worth
// per frame. A message alone is handled at once, as before.

export interface Pacing {
  now(): number;
  /** Runs `fn` once, at the next frame, or a little later should no frame come (a hidden window draws none). */
  nextFrame(fn: () => void): void;
  /** Runs `fn` in a task of its own: after a frame callback, that is once the frame has been drawn. */
  later(fn: () => void): void;
}

const NO_FRAME_MS = 100;

export const windowPacing: Pacing = {
  now: () => performance.now(),
  nextFrame(fn) {
    let done = false;
    const once = () => {
      if (done) return;
      done = true;
      clearTimeout(fallback);
      fn();
    };
    const fallback = setTimeout(once, NO_FRAME_MS);
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(once);
  },
  later: (fn) => setTimeout(fn, 0),
};

/** A handler's error is reported as uncaught, without stopping the messages behind it. */
function report(error: unknown) {
  if (typeof reportError === 'function') reportError(error);
  else
    setTimeout(() => {
      throw error;
    }, 0);
}

export function pacedInbox(handle: (text: string) => void, budgetMs: number, pacing: Pacing = windowPacing) {
  const waiting: string[] = [];
  // When handling began since the last frame; null when nothing was handled since.
  let stretchStart: number | null = null;
  let drainAsked = false;

  const begin = () => {
    if (stretchStart !== null) return;
    stretchStart = pacing.now();
    pacing.nextFrame(() => {
      stretchStart = null;
    });
  };
  const overBudget = () => stretchStart !== null && pacing.now() - stretchStart >= budgetMs;
  const run = (text: string) => {
    begin();
    try {
      handle(text);
    } catch (error) {
      report(error);
    }
  };
  const askDrain = () => {
    if (drainAsked) return;
    drainAsked = true;
    pacing.nextFrame(() => pacing.later(drain));
  };
  function drain() {
    drainAsked = false;
    while (waiting.length) {
      if (overBudget()) {
        askDrain();
        return;
      }
      run(waiting.shift()!);
    }
  }

  return {
    receive(text: string) {
      if (waiting.length || overBudget()) {
        waiting.push(text);
        askDrain();
        return;
      }
      run(text);
    },
    /** Messages waiting for a frame. */
    get waiting() {
      return waiting.length;
    },
  };
}
