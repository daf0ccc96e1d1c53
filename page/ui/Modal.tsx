import { X } from 'lucide-react';
import { useRef, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { cx } from './cx';
import { useDialogLayer } from './use-dialog-layer';

export interface ModalProps {
  open: boolean;
  onClose: () => void;
  title?: ReactNode;
  /** Widest the panel may be, in pixels (512 unless a screen says otherwise). */
  width?: number;
  /** Classes of the panel, replacing its padding and look where given. */
  panelClassName?: string;
  /** Classes of the dimmed layer (half-transparent black with a blur by default). */
  backdropClassName?: string;
  /** Names the dialog for assistive technology and tests when it has no title. */
  label?: string;
  children?: ReactNode;
}

/**
 * A centred panel over the whole window, which is dimmed and blurred. Escape and a click on the
 * dimmed area close it; clicks inside stay inside.
 */
export function Modal({
  open,
  onClose,
  title,
  width = 512,
  panelClassName,
  backdropClassName,
  label,
  children,
}: ModalProps) {
  const panel = useRef<HTMLDivElement>(null);
  useDialogLayer(open, onClose, panel);

  if (!open) return null;
  return createPortal(
    <div
      className={cx(
        // Centred by auto margins rather than by aligning the items: a panel taller than the
        // window then starts at its top and scrolls, where centring would cut its title off.
        'fixed inset-0 z-50 flex justify-center overflow-y-auto p-4',
        backdropClassName ?? 'bg-black/50 backdrop-blur-sm',
      )}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
      data-testid="modal-backdrop"
    >
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-label={typeof title === 'string' ? title : label}
        tabIndex={-1}
        className={cx(
          'relative my-auto w-full rounded-xl bg-white text-gray-900 shadow-2xl outline-none dark:bg-gray-800 dark:text-gray-100',
          panelClassName ?? 'p-6',
        )}
        style={{ maxWidth: width }}
        onClick={(event) => event.stopPropagation()}
        onMouseDown={(event) => event.stopPropagation()}
      >
        {title !== undefined && (
          <div className="mb-5 flex items-center justify-between gap-4">
            <h2 className="text-lg font-semibold leading-7">{title}</h2>
            <button
              type="button"
              onClick={onClose}
              title="Close"
              aria-label="Close"
              className="-mr-1.5 rounded-md p-1.5 text-gray-400 transition-colors hover:bg-gray-100 hover:text-gray-700 dark:hover:bg-gray-700 dark:hover:text-gray-200"
            >
              <X size={18} />
            </button>
          </div>
        )}
        {children}
      </div>
    </div>,
    document.body,
  );
}
