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

/**
 * A failed action of the writer's own, told to the writer: logged, then shown in the host's
 * message box as "<what> failed: <the core's message>". For `.catch(reportFailure('Archive'))`.
 */
export function reportFailure(what: string): (error: unknown) => void {
  return (error) => {
    const message = error instanceof Error ? error.message : String(error);
    console.error(`[${what.toLowerCase()}]`, message);
    void alertMessage(`${what} failed: ${message}`).catch(() => null);
  };
}
