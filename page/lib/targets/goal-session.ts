// A goal session: a word or minute goal the writer sets for one sitting. It counts the words
// added to every scene of the library while it runs (not one scene, as writing sessions do),
// and minutes of the wall clock from its start. It ends at its goal (marked once, quietly), by
// the writer, or with the window: it lives in memory on this device only and is never synced.
// Window thread only.
import { createValueStore, useValueStore } from '@/lib/value-store';

export type GoalKind = 'words' | 'minutes';

export interface GoalSession {
  kind: GoalKind;
  goal: number;
  /** Epoch milliseconds of the start. */
  startedAt: number;
  /** The library's words at the start. */
  wordsAtStart: number;
  /** When the goal was reached; the session is over from then on. */
  reachedAt: number | null;
}

export interface GoalProgress {
  /** Words added, or whole minutes gone. */
  done: number;
  percent: number;
  reached: boolean;
}

export function goalProgress(session: GoalSession, wordsNow: number, now: number): GoalProgress {
  const done =
    session.kind === 'words' ? Math.max(0, wordsNow - session.wordsAtStart) : Math.max(0, Math.floor((now - session.startedAt) / 60000));
  const reached = session.reachedAt !== null || done >= session.goal;
  return { done, percent: reached ? 100 : Math.min(100, Math.floor((done / session.goal) * 100)), reached };
}

/** The running or just reached session; null when there is none. */
export const goalSessionStore = createValueStore<GoalSession | null>(null);
/** Whether the toolbar's goal form is open (the toolbar button and Ctrl+Shift+G open it). */
export const goalFormStore = createValueStore(false);

export function startGoalSession(kind: GoalKind, goal: number, wordsNow: number, now = Date.now()): boolean {
  if (!Number.isInteger(goal) || goal <= 0) return false;
  goalSessionStore.set({ kind, goal, startedAt: now, wordsAtStart: wordsNow, reachedAt: null });
  return true;
}

export function endGoalSession(): void {
  goalSessionStore.set(null);
}

/**
 * Marks the goal reached the first time progress meets it; returns whether this call marked it,
 * so the quiet notice is given once.
 */
export function noteGoalProgress(wordsNow: number, now = Date.now()): boolean {
  const session = goalSessionStore.get();
  if (!session || session.reachedAt !== null) return false;
  if (!goalProgress(session, wordsNow, now).reached) return false;
  goalSessionStore.set({ ...session, reachedAt: now });
  return true;
}

export function useGoalSession(): GoalSession | null {
  return useValueStore(goalSessionStore);
}
