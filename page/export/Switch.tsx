import { cx } from '@/ui';

/** An on/off pill: indigo when on; faded and inert while disabled (it still shows its value). */
export function Switch({
  id,
  checked,
  disabled = false,
  onChange,
}: {
  id?: string;
  checked: boolean;
  disabled?: boolean;
  onChange: (next: boolean) => void;
}) {
  return (
    <button
      id={id}
      type="button"
      role="switch"
      aria-checked={checked}
      disabled={disabled}
      onClick={() => onChange(!checked)}
      className={cx(
        'relative inline-flex h-5 w-9 shrink-0 items-center rounded-full transition-colors',
        'focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-indigo-500 focus-visible:ring-offset-1 dark:focus-visible:ring-offset-gray-800',
        'disabled:cursor-not-allowed disabled:opacity-40',
        checked
          ? 'bg-indigo-600 dark:bg-indigo-500'
          : // In sepia the indigo track is a mid-brown: off stays a lighter tan.
            'bg-gray-300 dark:bg-gray-600 [.sepia_&]:!bg-[rgb(var(--sepia-switch-off))]',
      )}
    >
      <span
        aria-hidden="true"
        className={cx(
          'pointer-events-none inline-block h-3.5 w-3.5 rounded-full bg-white shadow-sm transition-transform',
          checked ? 'translate-x-[19px]' : 'translate-x-[3px]',
        )}
      />
    </button>
  );
}
