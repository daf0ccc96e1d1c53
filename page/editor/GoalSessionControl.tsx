// The goal session's two faces: the toolbar button with its small form (also opened with
// Ctrl+Shift+G), and the progress bar in the status row while a session runs.
import { Timer, X } from 'lucide-react';
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { libraryWordCount, useLibrary } from '@/lib/stores';
import { useValueStore } from '@/lib/value-store';
import { cx } from '@/ui';
import { endGoalSession, goalFormStore, goalProgress, noteGoalProgress, startGoalSession, useGoalSession, type GoalKind } from '@/lib/targets/goal-session';

const grouping = new Intl.NumberFormat();

/** Every live scene's words in the library: a goal session counts them all. */
export function useLibraryWords(): number {
  return useLibrary(libraryWordCount);
}

export function GoalSessionButton() {
  const open = useValueStore(goalFormStore);
  const session = useGoalSession();
  const wordsNow = useLibraryWords();
  const [kind, setKind] = useState<GoalKind>('words');
  const [goal, setGoal] = useState('500');
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const away = (event: MouseEvent) => {
      if (box.current && !box.current.contains(event.target as Node)) goalFormStore.set(false);
    };
    document.addEventListener('mousedown', away);
    return () => document.removeEventListener('mousedown', away);
  }, [open]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (startGoalSession(kind, Number(goal), wordsNow)) goalFormStore.set(false);
  };
  const running = session !== null && session.reachedAt === null;

  return (
    <div ref={box} className="relative">
      <button
        type="button"
        title={running ? 'Goal session running (Ctrl+Shift+G)' : 'Start a goal session (Ctrl+Shift+G)'}
        aria-label={running ? 'Goal session running (Ctrl+Shift+G)' : 'Start a goal session (Ctrl+Shift+G)'}
        aria-expanded={open}
        aria-pressed={running || undefined}
        onMouseDown={(event) => event.preventDefault()}
        onClick={() => goalFormStore.set(!open)}
        data-testid="goal-session-button"
        className={cx(
          'inline-flex h-8 w-8 items-center justify-center rounded-md transition-colors focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-indigo-500',
          running
            ? 'bg-indigo-50 text-indigo-600 dark:bg-indigo-500/15 dark:text-indigo-400'
            : 'text-gray-500 hover:bg-gray-100 hover:text-gray-800 dark:text-gray-400 dark:hover:bg-gray-800 dark:hover:text-gray-100',
        )}
      >
        <Timer size={16} aria-hidden />
      </button>
      {open && (
        <form
          onSubmit={submit}
          onKeyDown={(event) => event.key === 'Escape' && goalFormStore.set(false)}
          data-testid="goal-session-form"
          aria-label="Goal session"
          className="absolute right-0 top-9 z-30 w-56 space-y-2 rounded-lg border border-gray-200 bg-white p-3 text-xs shadow-lg dark:border-gray-700 dark:bg-gray-800"
        >
          <fieldset className="flex gap-1">
            <legend className="mb-1 font-medium text-gray-700 dark:text-gray-200">Goal for this sitting</legend>
            {(['words', 'minutes'] as const).map((k) => (
              <button
                key={k}
                type="button"
                aria-pressed={kind === k}
                onClick={() => setKind(k)}
                className={cx(
                  'flex-1 rounded-md border px-2 py-1 font-medium',
                  kind === k
                    ? 'border-indigo-400 bg-indigo-50 text-indigo-800 dark:border-indigo-400/60 dark:bg-indigo-500/20 dark:text-indigo-100'
                    : 'border-gray-300 text-gray-600 dark:border-gray-600 dark:text-gray-300',
                )}
              >
                {k === 'words' ? 'Words' : 'Minutes'}
              </button>
            ))}
          </fieldset>
          <label className="block">
            <span className="mb-1 block text-gray-600 dark:text-gray-300">{kind === 'words' ? 'Words to write' : 'Minutes to write'}</span>
            <input
              type="number"
              min={1}
              autoFocus
              value={goal}
              onChange={(e) => setGoal(e.target.value)}
              name="goal-amount"
              className="block w-full rounded-md border border-gray-300 bg-white px-2 py-1 text-gray-900 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-100"
            />
          </label>
          <div className="flex justify-end gap-2">
            {running && (
              <button type="button" onClick={() => { endGoalSession(); goalFormStore.set(false); }} className="rounded-md px-2 py-1 text-gray-600 hover:bg-gray-100 dark:text-gray-300 dark:hover:bg-gray-700">
                End session
              </button>
            )}
            <button type="submit" className="rounded-md bg-indigo-600 px-2.5 py-1 font-medium text-white hover:bg-indigo-700" data-testid="goal-session-start">
              {running ? 'Start again' : 'Start'}
            </button>
          </div>
        </form>
      )}
    </div>
  );
}

/** The status row's bar while a session runs or has just reached its goal. */
export function GoalSessionBar() {
  const session = useGoalSession();
  const wordsNow = useLibraryWords();
  const [now, setNow] = useState(() => Date.now());
  // Minutes move with the clock, so a minute session redraws each few seconds; a word session
  // redraws with the words.
  useEffect(() => {
    if (!session || session.kind !== 'minutes' || session.reachedAt !== null) return;
    const id = window.setInterval(() => setNow(Date.now()), 5000);
    return () => window.clearInterval(id);
  }, [session]);
  useEffect(() => {
    if (session) noteGoalProgress(wordsNow, now);
  }, [session, wordsNow, now]);
  if (!session) return null;
  const p = goalProgress(session, wordsNow, now);
  const unit = session.kind === 'words' ? 'words' : 'min';
  return (
    <span data-testid="goal-session" data-reached={p.reached || undefined} className="flex items-center gap-1.5 text-xs">
      <Timer size={13} aria-hidden className={p.reached ? 'text-green-600 dark:text-green-500' : 'text-gray-400'} />
      <span
        role="progressbar"
        aria-label={`Goal session: ${grouping.format(p.done)} of ${grouping.format(session.goal)} ${session.kind}`}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={p.percent}
        className="h-1.5 w-16 overflow-hidden rounded-full bg-gray-200 dark:bg-gray-700"
      >
        <span className={cx('block h-full rounded-full', p.reached ? 'bg-green-500' : 'bg-indigo-500')} style={{ width: `${p.percent}%` }} />
      </span>
      <span role="status" className={cx('tabular-nums', p.reached ? 'velnor-good text-green-700 dark:text-green-500' : 'velnor-status text-gray-500 dark:text-gray-400')}>
        {p.reached ? `Goal reached ✓ ${grouping.format(session.goal)} ${unit}` : `${grouping.format(p.done)}/${grouping.format(session.goal)} ${unit}`}
      </span>
      <button
        type="button"
        onClick={endGoalSession}
        title={p.reached ? 'Dismiss' : 'End goal session'}
        aria-label={p.reached ? 'Dismiss' : 'End goal session'}
        className="rounded p-0.5 text-gray-400 hover:bg-gray-100 hover:text-gray-700 dark:hover:bg-gray-800 dark:hover:text-gray-200"
        data-testid="goal-session-end"
      >
        <X size={12} aria-hidden />
      </button>
    </span>
  );
}
