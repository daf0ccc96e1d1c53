import type { AppSettings, EditorFont, EditorWidth, Theme } from '@/lib/records';
import { settings, useSettings } from '@/lib/stores';
import { Modal, OptionButtons, formatNumber } from '@/ui';
import { RangeSlider } from './RangeSlider';
import { GrammarGroup } from './GrammarGroup';
import { SettingGroup } from './SettingGroup';
import { SpellingSettings } from './SpellingSettings';
import { useLiveValue } from './use-live-value';

const THEMES: Array<{ value: Theme; label: string }> = [
  { value: 'light', label: '☀ Light' },
  { value: 'dark', label: '🌙 Dark' },
  { value: 'sepia', label: '📜 Sepia' },
];

const FONTS: Array<{ value: EditorFont; label: string }> = [
  { value: 'serif', label: 'Serif (Lora)' },
  { value: 'sans', label: 'Sans (DM Sans)' },
  { value: 'mono', label: 'Mono (JetBrains)' },
];

const WIDTHS: Array<{ value: EditorWidth; label: string }> = [
  { value: 'narrow', label: 'Narrow' },
  { value: 'medium', label: 'Medium' },
  { value: 'wide', label: 'Wide' },
  { value: 'full', label: 'Full' },
];

const FIELD =
  'block w-full rounded-lg border border-gray-300 bg-white px-3 py-2 text-sm text-gray-900 placeholder:text-gray-400 focus:border-indigo-500 focus:outline-none focus:ring-2 focus:ring-indigo-500/30 dark:border-gray-600 dark:bg-gray-900 dark:text-gray-100 dark:placeholder:text-gray-500';

/** Every change is written through the settings store at once: no Save, no Cancel. */
function save(changes: Partial<AppSettings>) {
  settings.update(changes).catch((error: Error) => console.error('[settings]', error.message));
}

/**
 * The writer's preferences: appearance, the editor's type and behaviour, the goal, the author and
 * the manuscript's contact lines.
 */
export function SettingsPanel({ open, onClose }: { open: boolean; onClose: () => void }) {
  const s = useSettings();
  const [fontSize, setFontSize] = useLiveValue(s.editor_font_size);
  const [lineSpacing, setLineSpacing] = useLiveValue(s.editor_line_spacing);
  const [goal, setGoal] = useLiveValue(s.daily_word_goal);
  const [autoSave, setAutoSave] = useLiveValue(s.auto_save_interval);
  const [author, setAuthor] = useLiveValue(s.author_name);
  const live = <T,>(show: (v: T) => void, store: (v: T) => void) => (v: T) => {
    show(v);
    store(v);
  };
  return (
    <Modal open={open} onClose={onClose} title="Settings" width={448}>
      <div data-testid="settings-panel">
        <SettingGroup label="Theme">
          <OptionButtons name="Theme" options={THEMES} value={s.theme} onChange={(theme) => save({ theme })} />
        </SettingGroup>
        <SettingGroup label="Editor font">
          <OptionButtons name="Editor font" options={FONTS} value={s.editor_font} onChange={(editor_font) => save({ editor_font })} />
        </SettingGroup>
        <SettingGroup label={`Font size — ${fontSize}px`} htmlFor="setting-font-size">
          <RangeSlider
            id="setting-font-size"
            label="Font size"
            min={14}
            max={24}
            step={1}
            value={fontSize}
            onChange={live(setFontSize, (editor_font_size) => save({ editor_font_size }))}
            ends={['14px', '24px']}
          />
        </SettingGroup>
        <SettingGroup label={`Line spacing — ${lineSpacing.toFixed(1)}`} htmlFor="setting-line-spacing">
          <RangeSlider
            id="setting-line-spacing"
            label="Line spacing"
            min={1.4}
            max={2.2}
            step={0.1}
            value={lineSpacing}
            // Steps of 0.1 can arrive as 1.7000000000000002 and the like; keep one decimal.
            onChange={(v) => {
              const editor_line_spacing = Math.round(v * 10) / 10;
              setLineSpacing(editor_line_spacing);
              save({ editor_line_spacing });
            }}
            ends={['1.4', '2.2']}
          />
        </SettingGroup>
        <SettingGroup label="Editor width">
          <OptionButtons
            name="Editor width"
            compact
            options={WIDTHS}
            value={s.editor_width}
            onChange={(editor_width) => save({ editor_width })}
          />
        </SettingGroup>
        <SettingGroup label="Daily word goal" htmlFor="setting-goal">
          <div className="flex items-center gap-3">
            <RangeSlider
              id="setting-goal"
              label="Daily word goal"
              className="flex-1"
              min={100}
              max={5000}
              step={100}
              value={goal}
              onChange={live(setGoal, (daily_word_goal) => save({ daily_word_goal }))}
            />
            <span className="w-14 text-right text-sm font-medium tabular-nums text-gray-800 dark:text-gray-200" data-testid="goal-value">
              {formatNumber(goal)}
            </span>
          </div>
        </SettingGroup>
        <SettingGroup label={`Auto-save delay — ${autoSave}ms`} htmlFor="setting-autosave">
          <RangeSlider
            id="setting-autosave"
            label="Auto-save delay"
            min={300}
            max={2000}
            step={100}
            value={autoSave}
            onChange={live(setAutoSave, (auto_save_interval) => save({ auto_save_interval }))}
            ends={['300ms (faster)', '2000ms (slower)']}
          />
        </SettingGroup>
        <SettingGroup label="Author name (used in exports)" htmlFor="setting-author">
          <input
            id="setting-author"
            type="text"
            value={author}
            placeholder="Your name"
            onChange={(event) => {
              setAuthor(event.target.value);
              save({ author_name: event.target.value });
            }}
            className={FIELD}
          />
        </SettingGroup>
        <SpellingSettings s={s} save={save} fieldClass={FIELD} />
        <GrammarGroup />
        <section aria-labelledby="setting-manuscript-heading" className="mt-5 border-t border-gray-100 pt-4 dark:border-gray-700" data-testid="settings-manuscript">
          <h3 id="setting-manuscript-heading" className="text-sm font-semibold text-gray-900 dark:text-gray-100">
            Manuscript
          </h3>
          <p className="mb-3 mt-0.5 text-xs text-gray-500 dark:text-gray-400">
            Your contact lines at the top of a manuscript&apos;s first page; all optional. Your pen name is the author name above.
          </p>
          <ContactField setting="manuscript_legal_name" id="setting-legal-name" label="Legal name" autoComplete="name" stored={s.manuscript_legal_name} />
          <ContactField
            setting="manuscript_address"
            id="setting-address"
            label="Address"
            autoComplete="street-address"
            placeholder="One line per address line"
            multiline
            stored={s.manuscript_address}
          />
          <div className="grid grid-cols-2 gap-3">
            <ContactField setting="manuscript_email" id="setting-email" label="E-mail" type="email" autoComplete="email" stored={s.manuscript_email} />
            <ContactField setting="manuscript_phone" id="setting-phone" label="Telephone" type="tel" autoComplete="tel" stored={s.manuscript_phone} />
          </div>
        </section>
      </div>
    </Modal>
  );
}

type ContactSetting = 'manuscript_legal_name' | 'manuscript_address' | 'manuscript_email' | 'manuscript_phone';

/** One line of the manuscript's contact block, saved at every keystroke like the author name. */
function ContactField(props: {
  setting: ContactSetting;
  id: string;
  label: string;
  stored: string | undefined;
  autoComplete: string;
  type?: 'text' | 'email' | 'tel';
  placeholder?: string;
  multiline?: boolean;
}) {
  const [value, setValue] = useLiveValue(props.stored ?? '');
  const change = (text: string) => {
    setValue(text);
    save({ [props.setting]: text });
  };
  return (
    <SettingGroup label={props.label} htmlFor={props.id}>
      {props.multiline ? (
        <textarea
          id={props.id}
          rows={3}
          value={value}
          placeholder={props.placeholder}
          autoComplete={props.autoComplete}
          onChange={(event) => change(event.target.value)}
          className={`${FIELD} resize-none`}
        />
      ) : (
        <input
          id={props.id}
          type={props.type ?? 'text'}
          value={value}
          placeholder={props.placeholder}
          autoComplete={props.autoComplete}
          onChange={(event) => change(event.target.value)}
          className={FIELD}
        />
      )}
    </SettingGroup>
  );
}
