// Closing the window: the host asks first; the page runs its close hooks (the editor saves and
// closes its writing session, fields save what was typed in them), waits until every scene text
// is confirmed by the core, and then tells the host it may close.
//
// - While it works the page tells the host every second that it is alive: the host's deadline
//   only ends a page that stopped answering, never a save waiting for a locked database.
// - When something could not be saved the writer is asked whether to close anyway; Cancel keeps
//   the window (and the retries going), OK closes.
// - After SIGTERM nobody can answer: the saves are tried again for a bounded time, then the text
//   still unconfirmed goes to the recovery file beside the database, and the window closes. The
//   next start puts that text back into its scenes (`putBackRecovered`).
import { sceneSaves } from '@/editor/backend';
import type { SceneSaves, SceneText } from '@/editor';
import { call, subscribe } from '@/lib/bridge';
import { closeHooks, type CloseHook } from '@/lib/close-hooks';
import { libraryMirror } from '@/lib/stores';

/** How often the page tells the host that it still works on the close. */
export const HEARTBEAT_MS = 1000;
/** How long an unattended close keeps trying failed saves before it keeps them in the recovery file. */
export const UNATTENDED_RETRY_MS = 10_000;
/** The pause between two unattended attempts (each may wait up to 5 s for the database). */
export const RETRY_PAUSE_MS = 1000;

export function closeQuestion(reason: string): string {
  return `Velnor could not save your latest changes: ${reason.replace(/[.\s]+$/, '')}. Close anyway?`;
}

type Call = (method: string, params?: unknown) => Promise<unknown>;

export interface CloserDeps {
  call: Call;
  saves: Pick<SceneSaves, 'flush' | 'pending'>;
  hooks: () => CloseHook[];
  titleOf: (sceneId: string) => string;
  now?: () => number;
  sleep?: (ms: number) => Promise<void>;
  every?: (run: () => void, ms: number) => () => void;
}

function reasonOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** One close at a time; a SIGTERM arriving during a close makes it unattended. */
export class WindowCloser {
  private running: { unattended: boolean; done: Promise<void> } | null = null;
  private readonly now: () => number;
  private readonly sleep: (ms: number) => Promise<void>;
  private readonly every: (run: () => void, ms: number) => () => void;

  constructor(private readonly deps: CloserDeps) {
    this.now = deps.now ?? (() => Date.now());
    this.sleep = deps.sleep ?? ((ms) => new Promise((resolve) => setTimeout(resolve, ms)));
    this.every =
      deps.every ??
      ((run, ms) => {
        const handle = setInterval(run, ms);
        return () => clearInterval(handle);
      });
  }

  request(unattended: boolean): Promise<void> {
    if (this.running) {
      if (unattended) this.running.unattended = true;
      return this.running.done;
    }
    const state = { unattended, done: Promise.resolve() };
    this.running = state;
    state.done = this.run(state).finally(() => {
      this.running = null;
    });
    return state.done;
  }

  // Runs every hook, then waits for every scene save; null when everything is saved.
  private async attempt(): Promise<string | null> {
    const results = await Promise.allSettled(this.deps.hooks().map(async (hook) => hook()));
    const failed = results.find((r): r is PromiseRejectedResult => r.status === 'rejected');
    const unsaved = await this.deps.saves.flush();
    return unsaved ?? (failed ? reasonOf(failed.reason) : null);
  }

  private async run(state: { unattended: boolean }): Promise<void> {
    const alive = () => void this.deps.call('app.closePending').catch(() => undefined);
    alive();
    const stop = this.every(alive, HEARTBEAT_MS);
    try {
      const started = this.now();
      let failure = await this.attempt();
      if (failure !== null && !state.unattended) {
        const ok = await this.deps.call('dialog.confirm', { message: closeQuestion(failure) }).catch(() => false);
        if (!state.unattended) {
          if (ok !== true) {
            await this.deps.call('app.closeCancelled').catch(() => undefined);
            return;
          }
          // Closing anyway: the text is still kept for the next start rather than dropped.
          await this.keepUnsaved();
          await this.deps.call('app.closeReady').catch(() => undefined);
          return;
        }
      }
      while (failure !== null && this.now() - started < UNATTENDED_RETRY_MS) {
        await this.sleep(RETRY_PAUSE_MS);
        failure = await this.attempt();
      }
      if (failure !== null) await this.keepUnsaved();
      await this.deps.call('app.closeReady').catch(() => undefined);
    } finally {
      stop();
    }
  }

  private async keepUnsaved(): Promise<void> {
    const scenes = this.deps.saves.pending().map((text) => ({ ...text, title: this.deps.titleOf(text.sceneId) }));
    if (scenes.length === 0) return;
    await this.deps.call('recovery.write', { scenes }).catch((error: Error) => {
      console.error('[close] could not keep the unsaved text:', error.message);
    });
  }
}

// The page holds only the open story's scenes, and unconfirmed text may belong to a story the
// writer has left: each scene's title is noted while its text waits, so the recovery file can
// still name it.
const waitingTitles = new Map<string, string>();

function noteWaitingTitles(): void {
  const pending = sceneSaves.pending();
  if (pending.length === 0 && waitingTitles.size === 0) return;
  const waiting = new Set(pending.map((text) => text.sceneId));
  for (const id of [...waitingTitles.keys()]) if (!waiting.has(id)) waitingTitles.delete(id);
  const scenes = libraryMirror.get().scenes;
  for (const id of waiting) {
    const title = scenes.find((s) => s.id === id)?.title;
    if (title !== undefined) waitingTitles.set(id, title);
  }
}

function sceneTitle(sceneId: string): string {
  return libraryMirror.get().scenes.find((s) => s.id === sceneId)?.title ?? waitingTitles.get(sceneId) ?? '';
}

export function installCloseHandler(): void {
  const closer = new WindowCloser({
    call: call as Call,
    saves: sceneSaves,
    hooks: closeHooks,
    titleOf: sceneTitle,
  });
  sceneSaves.subscribe(noteWaitingTitles);
  subscribe('app', (payload) => {
    if (payload.closeRequested) void closer.request(payload.unattended === true);
  });
}

type Recovered = SceneText & { sceneId: string; title?: string };

export function recoveredMessage(scenes: Recovered[]): string {
  const titles = scenes.map((s) => s.title || 'Untitled Scene');
  return `Velnor could not save your latest changes when it last closed. They have been put back into: ${titles.join(', ')}.`;
}

/**
 * At start: text the last run kept in the recovery file goes back into its scenes as unsaved
 * text (and is saved); the writer is told. The file goes once every such text is confirmed.
 */
export async function putBackRecovered(
  deps: { call: Call; saves: Pick<SceneSaves, 'adopt' | 'unconfirmed' | 'subscribe'> } = { call: call as Call, saves: sceneSaves },
): Promise<void> {
  const scenes = (await deps.call('recovery.read')) as Recovered[];
  if (!Array.isArray(scenes) || scenes.length === 0) return;
  for (const scene of scenes) void deps.saves.adopt(scene.sceneId, scene);
  const ids = scenes.map((s) => s.sceneId);
  const stop = deps.saves.subscribe(() => {
    if (ids.some((id) => deps.saves.unconfirmed(id))) return;
    stop();
    void deps.call('recovery.discard').catch(() => undefined);
  });
  await deps.call('dialog.alert', { message: recoveredMessage(scenes) });
}
