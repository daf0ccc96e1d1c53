import { forwardRef, type ButtonHTMLAttributes } from 'react';
import { cx } from './cx';

/** A small square button holding one icon; its tooltip names what it does. */
export const IconButton = forwardRef<
  HTMLButtonElement,
  ButtonHTMLAttributes<HTMLButtonElement> & { tooltip: string; active?: boolean; danger?: boolean }
>(function IconButton({ tooltip, active = false, danger = false, className, children, type = 'button', ...rest }, ref) {
  return (
    <button
      ref={ref}
      type={type}
      title={tooltip}
      aria-label={tooltip}
      className={cx(
        'inline-flex shrink-0 items-center justify-center rounded-md p-1 transition-colors',
        'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-indigo-500',
        'disabled:pointer-events-none disabled:opacity-30',
        active
          ? 'bg-indigo-50 text-indigo-600 dark:bg-indigo-500/15 dark:text-indigo-400'
          : danger
            ? 'text-gray-400 hover:bg-red-50 hover:text-red-600 dark:text-gray-500 dark:hover:bg-red-500/10 dark:hover:text-red-400'
            : 'text-gray-400 hover:bg-gray-100 hover:text-gray-700 dark:text-gray-500 dark:hover:bg-gray-800 dark:hover:text-gray-200',
        className,
      )}
      {...rest}
    >
      {children}
    </button>
  );
});
