// Work that must finish before the window closes (the editor saves, fields save what was typed in
// them). Screens register here; the window's closer (app/closing.ts) runs every hook when the
// host asks to close. Kept in lib/ so that a screen never reaches up into the root's folder.
import { useEffect, useRef } from 'react';

/** A hook that rejects counts as a failed save (its message is shown to the writer). */
export type CloseHook = () => Promise<void> | void;
const hooks = new Set<CloseHook>();

/** Registers work that must finish before the window closes; returns the unregister function. */
export function onBeforeClose(hook: CloseHook): () => void {
  hooks.add(hook);
  return () => hooks.delete(hook);
}

/** The hooks registered now, in registration order. */
export function closeHooks(): CloseHook[] {
  return [...hooks];
}

/** Runs the latest `hook` before the window closes, while the component is shown. */
export function useCloseHook(hook: CloseHook): void {
  const latest = useRef(hook);
  latest.current = hook;
  useEffect(() => onBeforeClose(() => latest.current()), []);
}
