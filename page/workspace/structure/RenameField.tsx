import { useRef, useState } from 'react';
import { useCloseHook } from '@/lib/close-hooks';
import { cx } from '@/ui';

/**
 * A title being renamed: Enter or leaving the field saves, Escape puts the stored title back.
 * Either way renaming ends.
 */
export function RenameField({
  initial,
  onSave,
  onDone,
  className,
  label,
}: {
  initial: string;
  onSave: (text: string) => void;
  onDone: () => void;
  className?: string;
  label: string;
}) {
  const [text, setText] = useState(initial);
  const finished = useRef(false);
  const finish = (save: boolean) => {
    if (finished.current) return;
    finished.current = true;
    if (save) onSave(text);
    onDone();
  };
  // Closing the window while renaming saves, as leaving the field does.
  useCloseHook(() => {
    if (!finished.current) onSave(text);
  });
  return (
    <input
      autoFocus
      value={text}
      aria-label={label}
      onFocus={(event) => event.currentTarget.select()}
      onChange={(event) => setText(event.target.value)}
      onClick={(event) => event.stopPropagation()}
      onDoubleClick={(event) => event.stopPropagation()}
      onPointerDown={(event) => event.stopPropagation()}
      onKeyDown={(event) => {
        event.stopPropagation();
        if (event.key === 'Enter') {
          event.preventDefault();
          finish(true);
        } else if (event.key === 'Escape') {
          event.preventDefault();
          finish(false);
        }
      }}
      onBlur={() => finish(true)}
      className={cx(
        'min-w-0 flex-1 rounded border border-indigo-400 bg-white px-1.5 py-0.5 text-sm text-gray-900 outline-none ring-2 ring-indigo-500/20',
        'dark:border-indigo-500 dark:bg-gray-900 dark:text-gray-100',
        className,
      )}
      data-testid="rename-field"
    />
  );
}
