import { cx } from './cx';
import { tabKeyTarget } from './tab-keys';

/**
 * A row of equal-width choices; the current one is indigo. A radio group: one Tab stop, the arrow
 * keys choose the next or previous option.
 */
export function OptionButtons<T extends string>({
  options,
  value,
  onChange,
  compact = false,
  name,
}: {
  options: Array<{ value: T; label: string }>;
  value: T;
  onChange: (value: T) => void;
  /** Tighter rows (6 px apart, 6 px vertical padding). */
  compact?: boolean;
  name: string;
}) {
  return (
    <div
      className={cx('flex', compact ? 'gap-1.5' : 'gap-2')}
      role="radiogroup"
      aria-label={name}
      onKeyDown={(event) => {
        const next = tabKeyTarget(event.key, options.map((o) => o.value), value);
        if (next === null) return;
        event.preventDefault();
        onChange(next);
        event.currentTarget.querySelector<HTMLElement>(`[data-value="${next}"]`)?.focus();
      }}
    >
      {options.map((option) => {
        const selected = option.value === value;
        return (
          <button
            key={option.value}
            type="button"
            role="radio"
            aria-checked={selected}
            tabIndex={selected ? 0 : -1}
            data-value={option.value}
            onClick={() => onChange(option.value)}
            className={cx(
              'flex-1 rounded-lg border px-2 text-xs font-medium transition-colors',
              compact ? 'py-1.5' : 'py-2',
              selected
                ? 'border-indigo-500 bg-indigo-50 text-indigo-700 dark:border-indigo-400 dark:bg-indigo-500/15 dark:text-indigo-300'
                : 'border-gray-200 text-gray-600 hover:border-gray-300 dark:border-gray-700 dark:text-gray-400 dark:hover:border-gray-500',
            )}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}
