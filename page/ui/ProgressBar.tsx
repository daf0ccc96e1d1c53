import { cx } from './cx';
import { progressPercent } from './progress';

/**
 * Value against a maximum as a 6 px rounded track with an indigo fill; optionally a row above
 * with a label on the left and the percent on the right.
 */
export function ProgressBar({
  name,
  value,
  max = 100,
  label,
  showPercent = false,
  complete = false,
  className,
}: {
  /** What a screen reader announces, with the figures ("Today's words: 2,500 of 500"). */
  name: string;
  value: number;
  max?: number;
  label?: string;
  showPercent?: boolean;
  /** Fills in green (a goal reached). */
  complete?: boolean;
  className?: string;
}) {
  const percent = progressPercent(value, max);
  return (
    <div className={className}>
      {(label !== undefined || showPercent) && (
        <div className="mb-1 flex items-center justify-between text-xs text-gray-500 dark:text-gray-400">
          <span className="truncate">{label}</span>
          {showPercent && <span className="tabular-nums">{percent}%</span>}
        </div>
      )}
      <div
        className="h-1.5 w-full overflow-hidden rounded-full bg-gray-200 dark:bg-gray-700"
        role="progressbar"
        aria-label={name}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent}
      >
        <div
          className={cx(
            'h-full rounded-full transition-[width] duration-300',
            complete ? 'bg-green-500' : 'bg-indigo-500',
          )}
          style={{ width: `${percent}%` }}
        />
      </div>
    </div>
  );
}
