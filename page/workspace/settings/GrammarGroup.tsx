// Grammar and style checking: on or off for every scene, and the rules switched off from the
// editor's card, each of which can be switched on again here.
import { ruleLabel } from '@/lib/grammar-rules';
import { settings, useSettings } from '@/lib/stores';
import { OptionButtons } from '@/ui';
import { SettingGroup } from './SettingGroup';

const CHOICES: Array<{ value: 'on' | 'off'; label: string }> = [
  { value: 'on', label: 'On' },
  { value: 'off', label: 'Off' },
];

const NONE: string[] = [];

function report(error: Error) {
  console.error('[settings]', error.message);
}

export function GrammarGroup() {
  const on = useSettings((s) => s.grammar_checking ?? true);
  const off = useSettings((s) => s.grammar_rules_off ?? NONE);
  return (
    <section aria-labelledby="setting-grammar-heading" className="mt-5 border-t border-gray-100 pt-4 dark:border-gray-700" data-testid="settings-grammar">
      <h3 id="setting-grammar-heading" className="text-sm font-semibold text-gray-900 dark:text-gray-100">
        Grammar and style
      </h3>
      <p className="mb-3 mt-0.5 text-xs text-gray-500 dark:text-gray-400">
        Checked on this computer as you write, in stories written in English. Nothing is sent anywhere.
      </p>
      <SettingGroup label="Check grammar and style">
        <OptionButtons
          name="Check grammar and style"
          compact
          options={CHOICES}
          value={on ? 'on' : 'off'}
          onChange={(choice) => settings.update({ grammar_checking: choice === 'on' }).catch(report)}
        />
      </SettingGroup>
      {off.length > 0 && (
        <SettingGroup label="Rules switched off">
          <ul className="divide-y divide-gray-100 rounded-lg border border-gray-200 dark:divide-gray-700 dark:border-gray-700" data-testid="grammar-rules-off">
            {off.map((rule) => (
              <li key={rule} className="flex items-center justify-between gap-3 px-3 py-1.5 text-sm text-gray-800 dark:text-gray-200">
                <span className="min-w-0 truncate" title={rule}>
                  {ruleLabel(rule)}
                </span>
                <button
                  type="button"
                  className="shrink-0 rounded-md px-2 py-0.5 text-xs font-medium text-indigo-600 hover:bg-indigo-50 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-indigo-500 dark:text-indigo-400 dark:hover:bg-indigo-500/10"
                  aria-label={`Turn on ${ruleLabel(rule)}`}
                  onClick={() => settings.update({ grammar_rules_off: off.filter((r) => r !== rule) }).catch(report)}
                >
                  Turn on
                </button>
              </li>
            ))}
          </ul>
        </SettingGroup>
      )}
    </section>
  );
}
