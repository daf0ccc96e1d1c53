// The export settings last handed to the store and not yet confirmed by its event. The controls
// show them at once, and a second change made before the first comes back builds on them instead
// of on the older mirror.
import { useSyncExternalStore } from 'react';
import type { ExportSettings } from '@/lib/records';
import { settings as settingsStore, settingsMirror } from '@/lib/stores';

let pending: ExportSettings | null = null;
const listeners = new Set<() => void>();

function setPending(next: ExportSettings | null) {
  pending = next;
  for (const listener of [...listeners]) listener();
}

export function usePendingExportSettings(): ExportSettings | null {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => pending,
  );
}

/** Hands the store the whole export settings made by `change` from the newest ones. */
export function changeExportSettings(change: (current: ExportSettings) => ExportSettings): Promise<void> {
  const next = change(pending ?? settingsMirror.get().exportSettings);
  setPending(next);
  return settingsStore
    .update({ exportSettings: next })
    .then(() => undefined)
    .catch((error: Error) => console.error('[export] settings not saved:', error.message))
    .finally(() => {
      if (pending === next) setPending(null);
    });
}
