// The export settings last handed to the store and not yet confirmed by its event. The controls
// show them at once, and a second change made before the first comes back builds on them instead
// of on the older mirror.
import type { ExportSettings } from '@/lib/records';
import { settings as settingsStore, settingsMirror } from '@/lib/stores';
import { createValueStore, useValueStore } from '@/lib/value-store';

const pending = createValueStore<ExportSettings | null>(null);

export function usePendingExportSettings(): ExportSettings | null {
  return useValueStore(pending);
}

/** Hands the store the whole export settings made by `change` from the newest ones. */
export function changeExportSettings(change: (current: ExportSettings) => ExportSettings): Promise<void> {
  const next = change(pending.get() ?? settingsMirror.get().exportSettings);
  pending.set(next);
  return settingsStore
    .update({ exportSettings: next })
    .then(() => undefined)
    .catch((error: Error) => console.error('[export] settings not saved:', error.message))
    .finally(() => {
      if (pending.get() === next) pending.set(null);
    });
}
