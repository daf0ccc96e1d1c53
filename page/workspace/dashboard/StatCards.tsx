import { Flame, PenLine, Target } from 'lucide-react';
import { memo, type ReactNode } from 'react';
import { ProgressBar, formatNumber, formatReadingTime } from '@/ui';
import { streakText } from './dashboard-figures';

function StatCard({ icon, label, value, note, children, testId }: {
  icon: ReactNode;
  label: string;
  value: string;
  note: string;
  children?: ReactNode;
  testId: string;
}) {
  return (
    <div className="rounded-xl border border-gray-200 bg-white p-4 dark:border-gray-700/70 dark:bg-gray-800" data-testid={testId}>
      <div className="flex items-center gap-1.5 text-xs text-gray-500 dark:text-gray-400">
        {icon}
        <span>{label}</span>
      </div>
      <div className="mt-1.5 text-xl font-bold tabular-nums text-gray-900 dark:text-gray-50" data-testid={`${testId}-value`}>
        {value}
      </div>
      <div className="mt-0.5 text-xs text-gray-400 dark:text-gray-500" data-testid={`${testId}-note`}>
        {note}
      </div>
      {children}
    </div>
  );
}

/** Total words, the writing streak and today's words against the daily goal. */
// Memoized: redrawn only when a figure changes.
export const StatCards = memo(function StatCards({ total, streak, today, goal }: { total: number; streak: number; today: number; goal: number }) {
  return (
    <div className="grid grid-cols-3 gap-3">
      <StatCard
        testId="total-words"
        icon={<PenLine size={14} className="text-indigo-500" />}
        label="Total words"
        value={formatNumber(total)}
        note={formatReadingTime(total)}
      />
      <StatCard
        testId="writing-streak"
        icon={<Flame size={14} className="text-orange-500" />}
        label="Writing streak"
        value={streakText(streak)}
        note={streak > 0 ? 'Keep it up!' : 'Start writing today'}
      />
      <StatCard
        testId="todays-words"
        icon={<Target size={14} className="text-green-500" />}
        label="Today's words"
        value={formatNumber(today)}
        note={`Goal: ${formatNumber(goal)}`}
      >
        <ProgressBar
          className="mt-2.5"
          name={`Today's words: ${formatNumber(today)} of ${formatNumber(goal)}`}
          value={today} max={goal} complete={today >= goal && goal > 0} />
      </StatCard>
    </div>
  );
});
