// The writer's day beside the status bar: the writing streak, today's words against the daily
// goal, and for a 50,000-word story the pace of the month.
import { Flame, Target } from 'lucide-react';
import type { DailyQuota } from '@/lib/bridge';
import { quotaProgress, quotaText } from '@/lib/targets/quota-text';
import { goalPercent, goalReached, monthlyPace, MONTHLY_TARGET, paceText } from './goal-figures';

const grouping = new Intl.NumberFormat();

export function GoalIndicator({
  streak,
  todayWords,
  goal,
  storyWords,
  targetWords,
  dayOfMonth,
  quota = null,
}: {
  streak: number;
  todayWords: number;
  goal: number;
  storyWords: number;
  targetWords: number | null;
  dayOfMonth: number;
  /** The story's daily quota, shown beside the daily goal when the story has a deadline. */
  quota?: DailyQuota | null;
}) {
  const said = quota && quotaText(quota);
  const progress = quota && quotaProgress(quota);
  const reached = goalReached(todayWords, goal);
  const pace = targetWords === MONTHLY_TARGET ? paceText(monthlyPace(storyWords, dayOfMonth)) : null;
  const onPace = pace?.mark === ' ✓';
  return (
    <div data-testid="goal-indicator" className="flex select-none items-center gap-3 text-xs">
      {streak > 0 && (
        <span
          data-testid="goal-streak"
          title={`${streak}-day writing streak`}
          className="velnor-warn flex items-center gap-1 font-medium tabular-nums text-orange-700 dark:text-orange-500"
        >
          <Flame size={13} aria-hidden />
          {streak}
        </span>
      )}
      <span data-testid="goal-daily" className="flex w-28 items-center gap-1.5" title="Today's words against your daily goal">
        <Target size={13} aria-hidden className={reached ? 'shrink-0 text-green-600 dark:text-green-500' : 'shrink-0 text-gray-400'} />
        <span className="h-1.5 min-w-0 flex-1 overflow-hidden rounded-full bg-gray-200 dark:bg-gray-700" role="progressbar" aria-label={`Today's words: ${grouping.format(todayWords)} of ${grouping.format(goal)}`} aria-valuemin={0} aria-valuemax={100} aria-valuenow={goalPercent(todayWords, goal)}>
          <span
            className={`block h-full rounded-full transition-[width] duration-300 ${reached ? 'bg-green-500' : 'bg-indigo-500'}`}
            style={{ width: `${goalPercent(todayWords, goal)}%` }}
          />
        </span>
        <span className={`shrink-0 tabular-nums ${reached ? 'velnor-good text-green-700 dark:text-green-500' : 'velnor-status text-gray-500 dark:text-gray-400'}`}>
          {grouping.format(todayWords)}/{grouping.format(goal)}
        </span>
      </span>
      {said && (
        <span
          data-testid="goal-quota"
          title={said.text}
          className={
            said.tone === 'good'
              ? 'velnor-good tabular-nums text-green-700 dark:text-green-500'
              : said.tone === 'warn'
                ? 'velnor-warn tabular-nums text-orange-700 dark:text-orange-500'
                : 'velnor-status tabular-nums text-gray-500 dark:text-gray-400'
          }
        >
          {progress ? `Quota ${progress}` : said.text}
        </span>
      )}
      {pace && (
        <span data-testid="goal-pace" className="velnor-status tabular-nums text-gray-500 dark:text-gray-400">
          {pace.label}
          <span className={onPace ? 'velnor-good text-green-700 dark:text-green-500' : 'velnor-warn text-orange-700 dark:text-orange-500'}>{pace.mark}</span>
        </span>
      )}
    </div>
  );
}
