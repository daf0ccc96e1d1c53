// What every dialog layer does while it is open: it takes its place on the stack of open dialogs,
// Escape closes it when it is on top (wherever the focus is), and the element that had the focus
// gets it back when the layer closes.
import { useEffect, useRef, type RefObject } from 'react';
import { isTopModal, popModal, pushModal } from './modal-stack';

export function useDialogLayer(open: boolean, onClose: () => void, panel: RefObject<HTMLElement | null>): void {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    if (!open) return;
    const token = pushModal();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || !isTopModal(token)) return;
      event.preventDefault();
      event.stopPropagation();
      close.current();
    };
    document.addEventListener('keydown', onKey);
    // Keys typed next go to the dialog, unless one of its fields asked for the focus.
    const previous = document.activeElement as HTMLElement | null;
    if (!panel.current?.contains(document.activeElement)) panel.current?.focus({ preventScroll: true });
    return () => {
      document.removeEventListener('keydown', onKey);
      popModal(token);
      if (previous && document.contains(previous)) previous.focus?.({ preventScroll: true });
    };
  }, [open, panel]);
}
