// The page's side of the grammar checker: one worker for the window, made when the first text
// is checked, answering checks in the order they were asked.
import type { FromWorker, GrammarDialect, GrammarFinding, ToWorker } from './protocol';

export interface GrammarChecker {
  /** Findings for each text, in the order given. Rejects when the checker fails. */
  check(texts: string[]): Promise<GrammarFinding[][]>;
  configure(dialect: GrammarDialect, rulesOff: string[]): void;
  /** Whether any editor checks with it: the checker holds a few hundred megabytes while it runs. */
  setInUse(inUse: boolean): void;
}

/** How long the checker stays after the last scene checked with it, before it is let go. */
export const GRAMMAR_RELEASE_MS = 60_000;

class WorkerChecker implements GrammarChecker {
  private worker: Worker | null = null;
  private nextId = 1;
  private waiting = new Map<number, { resolve: (f: GrammarFinding[][]) => void; reject: (e: Error) => void }>();
  private config: ToWorker | null = null;
  private release: ReturnType<typeof setTimeout> | null = null;

  setInUse(inUse: boolean) {
    if (this.release !== null) clearTimeout(this.release);
    this.release = null;
    if (!inUse && this.worker) this.release = setTimeout(() => this.stop(), GRAMMAR_RELEASE_MS);
  }

  // Ends the worker and hands its memory back; the next check starts a new one.
  private stop() {
    this.release = null;
    this.worker?.terminate();
    this.worker = null;
    this.failAll('the grammar checker was let go');
  }

  private started(): Worker | null {
    if (this.worker) return this.worker;
    if (typeof Worker === 'undefined') return null; // a page without workers checks nothing
    const worker = new Worker(new URL('./grammar.worker.ts', import.meta.url), { type: 'module', name: 'grammar' });
    worker.onmessage = (event: MessageEvent<FromWorker>) => this.answer(event.data);
    worker.onerror = (event) => this.failAll(event.message || 'the grammar checker stopped');
    if (this.config) worker.postMessage(this.config);
    this.worker = worker;
    return worker;
  }

  private answer(message: FromWorker) {
    if (message.type === 'failed' && message.id === null) {
      console.error('[grammar]', message.message);
      return;
    }
    if (message.id === null) return;
    const waiter = this.waiting.get(message.id);
    if (!waiter) return;
    this.waiting.delete(message.id);
    if (message.type === 'checked') waiter.resolve(message.findings);
    else waiter.reject(new Error(message.message));
  }

  private failAll(why: string) {
    for (const waiter of this.waiting.values()) waiter.reject(new Error(why));
    this.waiting.clear();
  }

  configure(dialect: GrammarDialect, rulesOff: string[]) {
    this.config = { type: 'configure', dialect, rulesOff: [...rulesOff] };
    this.worker?.postMessage(this.config);
  }

  check(texts: string[]): Promise<GrammarFinding[][]> {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const worker = this.started();
      if (!worker) return resolve(texts.map(() => []));
      this.waiting.set(id, { resolve, reject });
      worker.postMessage({ type: 'check', id, texts } satisfies ToWorker);
    });
  }
}

let shared: GrammarChecker | null = null;

/** The window's checker (tests give the editor one of their own instead). */
export function windowGrammarChecker(): GrammarChecker {
  shared ??= new WorkerChecker();
  return shared;
}
