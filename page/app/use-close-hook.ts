// For fields that save "on leaving the field": what is typed but not yet left is saved when the
// window closes, through the same close hooks as the editor.
import { useEffect, useRef } from 'react';
import { onBeforeClose, type CloseHook } from './closing';

/** Runs the latest `hook` before the window closes, while the component is shown. */
export function useCloseHook(hook: CloseHook): void {
  const latest = useRef(hook);
  latest.current = hook;
  useEffect(() => onBeforeClose(() => latest.current()), []);
}
