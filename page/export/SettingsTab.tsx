import { Fragment, useSyncExternalStore } from 'react';
import type { ExportSettings } from '@/lib/records';
import { settings as settingsStore, settingsMirror, useSettings } from '@/lib/stores';
import { cx } from '@/ui';
import { isRowEnabled, readSetting, settingsLayout, withSetting, type SettingKey, type ToggleRow } from './export-settings';
import { Switch } from './Switch';

// The settings last handed to the store and not yet confirmed by its event. The switches show
// them at once, and a second switch flipped before the first change comes back builds on them
// instead of on the older mirror.
let pending: ExportSettings | null = null;
const pendingListeners = new Set<() => void>();

function setPending(next: ExportSettings | null) {
  pending = next;
  for (const listener of [...pendingListeners]) listener();
}

function usePending(): ExportSettings | null {
  return useSyncExternalStore(
    (listener) => {
      pendingListeners.add(listener);
      return () => pendingListeners.delete(listener);
    },
    () => pending,
  );
}

export function changeExportSetting(key: SettingKey, value: boolean): Promise<void> {
  const next = withSetting(pending ?? settingsMirror.get().exportSettings, key, value);
  setPending(next);
  return settingsStore
    .update({ exportSettings: next })
    .then(() => undefined)
    .catch((error: Error) => console.error('[export] settings not saved:', error.message))
    .finally(() => {
      if (pending === next) setPending(null);
    });
}

/** Every export switch, saved at each change; there is no Save button. */
export function SettingsTab() {
  const stored = useSettings((s) => s.exportSettings);
  const current = usePending() ?? stored;
  return (
    <div className="-mr-2 max-h-[320px] overflow-y-auto pr-2" data-testid="export-settings">
      {settingsLayout.map((item, i) => (
        <Fragment key={i}>
          {item.kind === 'divider' && <div className="my-2 border-t border-gray-100 dark:border-gray-700" />}
          {item.kind === 'heading' && (
            <div className="pb-1 pt-1 text-xs font-semibold uppercase tracking-wider text-gray-400 dark:text-gray-500">
              {item.text}
            </div>
          )}
          {item.kind === 'toggle' && (
            <ToggleLine row={item} checked={readSetting(current, item.key)} enabled={isRowEnabled(current, item)} />
          )}
        </Fragment>
      ))}
    </div>
  );
}

function ToggleLine({ row, checked, enabled }: { row: ToggleRow; checked: boolean; enabled: boolean }) {
  const id = `export-setting-${row.key.replace('.', '-')}`;
  return (
    <div className={cx('flex items-center justify-between gap-4 py-1.5', row.indented && 'pl-4')} data-testid={id}>
      <label
        htmlFor={id}
        className={cx(
          'text-sm',
          enabled ? 'cursor-pointer text-gray-700 dark:text-gray-200' : 'cursor-not-allowed text-gray-400 dark:text-gray-500',
        )}
      >
        {row.label}
      </label>
      <Switch id={id} checked={checked} disabled={!enabled} onChange={(next) => void changeExportSetting(row.key, next)} />
    </div>
  );
}
