// Closing the window: the host asks first, the page runs its close hooks (the editor saves and
// closes its writing session) and then tells the host it may close.
import { call, subscribe } from '../lib/bridge';

type CloseHook = () => Promise<void> | void;
const hooks = new Set<CloseHook>();

/** Registers work that must finish before the window closes; returns the unregister function. */
export function onBeforeClose(hook: CloseHook): () => void {
  hooks.add(hook);
  return () => hooks.delete(hook);
}

export function installCloseHandler(): void {
  subscribe('app', async (payload) => {
    if (!payload.closeRequested) return;
    await Promise.allSettled([...hooks].map((hook) => hook()));
    await call('app.closeReady').catch(() => undefined);
  });
}
