import type { ReactNode } from 'react';
import { cx } from './cx';

/** A control with its optional 12 px label above and its optional error message below. */
export function Field({
  label,
  htmlFor,
  error,
  className,
  children,
}: {
  label?: ReactNode;
  htmlFor?: string;
  error?: string;
  className?: string;
  children: ReactNode;
}) {
  return (
    <div className={cx('w-full', className)}>
      {label !== undefined && (
        <label htmlFor={htmlFor} className="mb-1.5 block text-xs font-medium text-gray-600 dark:text-gray-400">
          {label}
        </label>
      )}
      {children}
      {error && <p className="mt-1 text-xs text-red-600 dark:text-red-400">{error}</p>}
    </div>
  );
}

/** The look shared by text fields, text areas and drop-downs; compact for panels' small type. */
export function controlClass(error?: string, compact = false): string {
  return cx(
    'block w-full border bg-white text-gray-900 shadow-sm transition-colors',
    compact ? 'rounded-md px-2 py-1 text-xs' : 'rounded-lg px-3 py-2 text-sm',
    'placeholder:text-gray-400 focus:outline-none focus:ring-2',
    'dark:bg-gray-900 dark:text-gray-100 dark:placeholder:text-gray-500',
    error
      ? 'border-red-500 focus:border-red-500 focus:ring-red-500/30'
      : 'border-gray-300 focus:border-indigo-500 focus:ring-indigo-500/30 dark:border-gray-600 dark:focus:border-indigo-400',
  );
}
