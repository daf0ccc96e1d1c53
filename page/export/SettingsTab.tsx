import { Fragment } from 'react';
import { useSettings } from '@/lib/stores';
import { cx, OptionButtons } from '@/ui';
import {
  choiceRows,
  isRowEnabled,
  readSetting,
  settingsLayout,
  withChoice,
  withSetting,
  type SettingKey,
  type ToggleRow,
} from './export-settings';
import { BookSettingsGroup } from './BookSettingsGroup';
import { changeExportSettings, usePendingExportSettings } from './pending-settings';
import { ProfilesBar } from './ProfilesBar';
import { Switch } from './Switch';

export function changeExportSetting(key: SettingKey, value: boolean): Promise<void> {
  return changeExportSettings((current) => withSetting(current, key, value));
}

/** Every export switch, saved at each change; there is no Save button. */
export function SettingsTab() {
  const stored = useSettings((s) => s.exportSettings);
  const current = usePendingExportSettings() ?? stored;
  return (
    <div>
      <ProfilesBar current={current} />
      <div className="-mr-2 max-h-[320px] overflow-y-auto pr-2" data-testid="export-settings">
        {choiceRows.map((row) => (
          <div key={row.key} className="pb-3" data-testid={`export-choice-${row.key}`}>
            <div className="mb-1.5 text-sm text-gray-700 dark:text-gray-200" id={`export-choice-${row.key}-label`}>
              {row.label}
            </div>
            <OptionButtons
              name={row.label}
              compact
              options={[...row.options]}
              value={current[row.key] ?? row.options[0].value}
              onChange={(value) => void changeExportSettings((s) => withChoice(s, row.key, value))}
            />
            <p className="mt-1 text-xs text-gray-500 dark:text-gray-400">{row.hint}</p>
          </div>
        ))}
        <div className="mb-2 border-t border-gray-100 dark:border-gray-700" />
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
        <div className="my-2 border-t border-gray-100 dark:border-gray-700" />
        <BookSettingsGroup current={current} />
      </div>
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
