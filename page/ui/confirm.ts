// Destructive actions ask first, with the host's modal OK/Cancel box, and run only on OK.
import { call } from '../lib/bridge';

export async function confirmThen<T>(message: string, action: () => Promise<T> | T): Promise<T | undefined> {
  const ok = await call('dialog.confirm', { message });
  return ok ? action() : undefined;
}

/** The host's message box with an OK button. */
export function alertMessage(message: string): Promise<null> {
  return call('dialog.alert', { message });
}
