// A note's body is saved 600 ms after its last keystroke, each note on its own clock, so a text
// typed in one note is saved even when the writer has moved on to another. Pending saves outlive
// the panel (switching panels drops its state, not the saves) and run at once when the window
// closes.
import { onBeforeClose } from '@/lib/close-hooks';
import { bible } from '@/lib/stores';

export const NOTE_SAVE_DELAY_MS = 600;

type Save = (id: string, content: string) => Promise<unknown>;

export interface NoteSaver {
  /** Schedules `content` for `id`, replacing that note's waiting text and restarting its delay. */
  schedule(id: string, content: string): void;
  /** The text waiting for `id`, if any (a reopened panel shows it over the stored text). */
  pending(id: string): string | undefined;
  /** Forgets the text waiting for `id` (the note was deleted). */
  discard(id: string): void;
  /** Saves every waiting text now. */
  flush(): Promise<void>;
}

export function createNoteSaver(
  save: Save,
  timers: { set: (fn: () => void, ms: number) => unknown; clear: (handle: unknown) => void } = {
    set: (fn, ms) => setTimeout(fn, ms),
    clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  },
): NoteSaver {
  const waiting = new Map<string, { content: string; timer: unknown }>();

  const run = (id: string): Promise<unknown> => {
    const entry = waiting.get(id);
    if (!entry) return Promise.resolve();
    waiting.delete(id);
    timers.clear(entry.timer);
    // A failed save leaves the panel showing the writer's text; nothing is reported.
    return save(id, entry.content).catch((error: Error) => console.error('[world-notes]', error.message));
  };

  return {
    schedule(id, content) {
      const entry = waiting.get(id);
      if (entry) timers.clear(entry.timer);
      waiting.set(id, { content, timer: timers.set(() => void run(id), NOTE_SAVE_DELAY_MS) });
    },
    pending: (id) => waiting.get(id)?.content,
    discard(id) {
      const entry = waiting.get(id);
      if (entry) timers.clear(entry.timer);
      waiting.delete(id);
    },
    async flush() {
      await Promise.all([...waiting.keys()].map(run));
    },
  };
}

/** The one saver of the page, flushed by the window's close hooks. */
export const noteSaver = createNoteSaver((id, content) => bible.updateWorldNote(id, { content }));
onBeforeClose(() => noteSaver.flush());
