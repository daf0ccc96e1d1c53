// Every save of a scene's text goes through here, whichever view started it, and lives as long as
// the page, not the view. For each scene it keeps the newest text not yet confirmed by the core:
// set when a save starts, dropped when that save or a later one of the same scene succeeds. Only
// that record is ever tried again, so an older failed save can never overwrite newer text.
//
// - A failed save is tried again after `retryDelay`, whatever screen is shown; a scene whose save
//   is still running is left to that save.
// - Saves of one scene reach the core in the order they start (one worker runs every call), so a
//   success confirms everything started before it.
// - Any view opening a scene asks `unconfirmed` first and shows that text, marked unsaved.
// - Closing the window calls `flush`, which tries every record once more and waits for every
//   running save; what stays unconfirmed is what the close must not drop.

export interface SceneText {
  content: string;
  wordCount: number;
}

export interface Timers {
  set(run: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

export const realTimers: Timers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/** What listeners hear: a save started or ended, or a text was put back from elsewhere. */
export type SaveEvent =
  | { kind: 'started'; sceneId: string }
  | { kind: 'ended'; sceneId: string; ok: boolean; content: string; error?: string }
  | { kind: 'adopted'; sceneId: string };

type SaveScene = (sceneId: string, content: string, wordCount: number) => Promise<unknown>;

interface Entry extends SceneText {
  seq: number;
}

/** How long a failed save waits before it is tried again. */
export const RETRY_DELAY_MS = 5000;

export class SceneSaves {
  private readonly records = new Map<string, Entry>();
  private readonly runningByScene = new Map<string, number>();
  private readonly runningSaves = new Set<Promise<boolean>>();
  private readonly listeners = new Set<(event: SaveEvent) => void>();
  private seq = 0;
  private retryTimer: unknown = null;
  private lastError = '';

  constructor(
    private readonly saveScene: SaveScene,
    private readonly timers: Timers = realTimers,
    private readonly retryDelay = RETRY_DELAY_MS,
  ) {}

  /** The newest text of a scene that the core has not confirmed, if any. */
  unconfirmed(sceneId: string): SceneText | undefined {
    const entry = this.records.get(sceneId);
    return entry && { content: entry.content, wordCount: entry.wordCount };
  }

  /** Every unconfirmed text, by scene. */
  pending(): Array<SceneText & { sceneId: string }> {
    return [...this.records].map(([sceneId, e]) => ({ sceneId, content: e.content, wordCount: e.wordCount }));
  }

  /** Saves running now, over all scenes. */
  get running(): number {
    return this.runningSaves.size;
  }

  isSaving(sceneId: string): boolean {
    return (this.runningByScene.get(sceneId) ?? 0) > 0;
  }

  subscribe(listener: (event: SaveEvent) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Starts a save; resolves with whether it succeeded. */
  save(sceneId: string, content: string, wordCount: number): Promise<boolean> {
    const seq = ++this.seq;
    this.records.set(sceneId, { content, wordCount, seq });
    this.runningByScene.set(sceneId, (this.runningByScene.get(sceneId) ?? 0) + 1);
    const run = this.saveScene(sceneId, content, wordCount).then(
      () => true,
      (error: Error) => {
        this.lastError = error?.message || String(error);
        console.error('[editor] save failed:', this.lastError);
        return false;
      },
    );
    const done = run.then((ok) => {
      this.runningSaves.delete(done);
      this.runningByScene.set(sceneId, this.runningByScene.get(sceneId)! - 1);
      if (ok && this.records.get(sceneId)?.seq === seq) this.records.delete(sceneId);
      if (!ok) this.scheduleRetry();
      this.emit(ok ? { kind: 'ended', sceneId, ok, content } : { kind: 'ended', sceneId, ok, content, error: this.lastError });
      return ok;
    });
    this.runningSaves.add(done);
    this.emit({ kind: 'started', sceneId });
    return done;
  }

  /** Puts back text that was not saved before (the last run's recovery file) and saves it. */
  adopt(sceneId: string, text: SceneText): Promise<boolean> {
    const saving = this.save(sceneId, text.content, text.wordCount);
    this.emit({ kind: 'adopted', sceneId });
    return saving;
  }

  /** Tries again every unconfirmed text whose scene has no save running, except `skip`. */
  retry(skip?: string): void {
    this.cancelRetry();
    for (const [sceneId, entry] of [...this.records]) {
      if (sceneId !== skip && !this.isSaving(sceneId)) void this.save(sceneId, entry.content, entry.wordCount);
    }
  }

  /**
   * Tries every unconfirmed text now and waits until no save runs. Resolves with null when
   * everything is confirmed, otherwise with the last failure's message.
   */
  async flush(): Promise<string | null> {
    this.retry();
    while (this.runningSaves.size > 0) await Promise.all([...this.runningSaves]);
    if (this.records.size === 0) return null;
    return this.lastError || 'the database did not confirm the save';
  }

  private scheduleRetry(): void {
    if (this.retryTimer !== null) return;
    this.retryTimer = this.timers.set(() => {
      this.retryTimer = null;
      this.retry();
    }, this.retryDelay);
  }

  private cancelRetry(): void {
    if (this.retryTimer !== null) this.timers.clear(this.retryTimer);
    this.retryTimer = null;
  }

  private emit(event: SaveEvent): void {
    for (const listener of [...this.listeners]) listener(event);
  }
}
