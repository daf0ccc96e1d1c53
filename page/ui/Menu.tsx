import { useEffect, useRef, type ButtonHTMLAttributes, type ReactNode } from 'react';
import { cx } from './cx';

/**
 * A small floating menu, placed by its caller (absolute). Pressing the mouse anywhere outside it
 * closes it, as does Escape; choosing an entry closes it too (the entries call `onClose`). Opened
 * from the keyboard, its first entry takes the focus; the arrow keys, Home and End move between
 * the entries, and Escape gives the focus back to the button that opened it.
 */
export function Menu({
  open,
  onClose,
  className,
  children,
  ignore,
}: {
  open: boolean;
  onClose: () => void;
  className?: string;
  children: ReactNode;
  /** The button that opens the menu: pressing it must not close and reopen the menu. */
  ignore?: React.RefObject<HTMLElement>;
}) {
  const ref = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    if (!open) return;
    const onDown = (event: MouseEvent) => {
      const target = event.target as Node;
      if (ref.current?.contains(target) || ignore?.current?.contains(target)) return;
      close.current();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        if (ref.current?.contains(document.activeElement)) ignore?.current?.focus();
        close.current();
      }
    };
    document.addEventListener('mousedown', onDown, true);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onDown, true);
      document.removeEventListener('keydown', onKey);
    };
  }, [open, ignore]);

  // Keys reach the menu when it was opened from the keyboard (its button had the visible focus).
  useEffect(() => {
    if (open && ignore?.current?.matches(':focus-visible')) menuItems(ref.current)[0]?.focus();
  }, [open, ignore]);

  if (!open) return null;
  return (
    <div
      ref={ref}
      role="menu"
      onKeyDown={(event) => {
        const items = menuItems(ref.current);
        const at = items.indexOf(document.activeElement as HTMLElement);
        const next =
          event.key === 'ArrowDown' ? (at + 1) % items.length
          : event.key === 'ArrowUp' ? (at - 1 + items.length) % items.length
          : event.key === 'Home' ? 0
          : event.key === 'End' ? items.length - 1
          : null;
        if (next === null || !items.length) return;
        event.preventDefault();
        items[next].focus();
      }}
      className={cx(
        'absolute z-30 overflow-hidden rounded-lg border border-gray-200 bg-white py-1 shadow-lg',
        'dark:border-gray-700 dark:bg-gray-800',
        className,
      )}
      onClick={(event) => event.stopPropagation()}
    >
      {children}
    </div>
  );
}

function menuItems(menu: HTMLElement | null): HTMLElement[] {
  return menu ? [...menu.querySelectorAll<HTMLElement>('[role="menuitem"]:not(:disabled)')] : [];
}

export function MenuItem({
  danger = false,
  icon,
  className,
  children,
  ...rest
}: ButtonHTMLAttributes<HTMLButtonElement> & { danger?: boolean; icon?: ReactNode }) {
  return (
    <button
      type="button"
      role="menuitem"
      className={cx(
        'flex w-full items-center gap-2.5 px-3 py-1.5 text-left text-sm transition-colors',
        danger
          ? 'text-red-600 hover:bg-red-50 dark:text-red-400 dark:hover:bg-red-500/10'
          : 'text-gray-700 hover:bg-gray-100 dark:text-gray-200 dark:hover:bg-gray-700',
        className,
      )}
      {...rest}
    >
      {icon && <span className="flex h-4 w-4 shrink-0 items-center justify-center">{icon}</span>}
      {children}
    </button>
  );
}
