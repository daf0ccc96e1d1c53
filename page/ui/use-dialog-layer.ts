// What every dialog layer does while it is open: it takes its place on the stack of open dialogs,
// Escape closes it when it is on top (wherever the focus is), Tab and Shift+Tab go round its own
// controls only, and the element that had the focus gets it back when the layer closes.
import { useEffect, useRef, type RefObject } from 'react';
import { isTopModal, popModal, pushModal } from './modal-stack';

const TABBABLE = 'a[href], button, input, select, textarea, iframe, [tabindex], [contenteditable="true"]';

/** The controls inside `root` that Tab stops at, in document order. */
export function tabbables(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(TABBABLE)].filter(
    (el) =>
      el.tabIndex >= 0 &&
      !(el as HTMLButtonElement).disabled &&
      !el.closest('[inert], [aria-hidden="true"]') &&
      el.getClientRects().length > 0,
  );
}

/** Keeps Tab inside `panel`: from its last control to its first, and back with Shift+Tab. */
export function trapTab(event: KeyboardEvent, panel: HTMLElement): void {
  const stops = tabbables(panel);
  if (!stops.length) {
    event.preventDefault();
    panel.focus({ preventScroll: true });
    return;
  }
  const first = stops[0];
  const last = stops[stops.length - 1];
  const active = document.activeElement;
  const outside = !panel.contains(active);
  if (event.shiftKey && (outside || active === first || active === panel)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && (outside || active === last)) {
    event.preventDefault();
    first.focus();
  }
}

/** `initial`, when given, takes the focus as the layer opens instead of the panel itself. */
export function useDialogLayer(
  open: boolean,
  onClose: () => void,
  panel: RefObject<HTMLElement | null>,
  initial?: RefObject<HTMLElement | null>,
): void {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    if (!open) return;
    const token = pushModal();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Tab' && isTopModal(token) && panel.current) return trapTab(event, panel.current);
      if (event.key !== 'Escape' || !isTopModal(token)) return;
      event.preventDefault();
      event.stopPropagation();
      close.current();
    };
    document.addEventListener('keydown', onKey);
    // Keys typed next go to the dialog, unless one of its fields asked for the focus.
    const previous = document.activeElement as HTMLElement | null;
    if (!panel.current?.contains(document.activeElement)) (initial?.current ?? panel.current)?.focus({ preventScroll: true });
    return () => {
      document.removeEventListener('keydown', onKey);
      popModal(token);
      if (previous && document.contains(previous)) previous.focus?.({ preventScroll: true });
    };
  }, [open, panel, initial]);
}
