// The spelling group: the switch, the dictionaries shipped (any number at once), and the personal
// dictionary's words. A story whose language is set checks its scenes in that language instead.
import { X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { call } from '@/lib/bridge';
import type { AppSettings } from '@/lib/records';
import { cx } from '@/ui';

/** The dictionary's name in English, e.g. "British English" for "en-GB". */
export function dictionaryName(tag: string): string {
  try {
    return new Intl.DisplayNames(['en'], { type: 'language' }).of(tag) ?? tag;
  } catch {
    return tag;
  }
}

/** A word the personal dictionary can hold: one word, no "/", at most 64 bytes. */
export function dictionaryWordProblem(word: string, words: string[]): string | null {
  if (!word) return null;
  if (/[\s/]/u.test(word)) return 'One word, without spaces or “/”.';
  if (new TextEncoder().encode(word).length > 64) return 'That word is too long.';
  if (words.includes(word)) return 'Already in the dictionary.';
  return null;
}

const CHIP = 'rounded-lg border px-2 py-1 text-xs font-medium transition-colors';
const CHIP_ON = 'border-indigo-500 bg-indigo-50 text-indigo-700 dark:border-indigo-400 dark:bg-indigo-500/15 dark:text-indigo-300';
const CHIP_OFF = 'border-gray-200 text-gray-600 hover:border-gray-300 dark:border-gray-700 dark:text-gray-400 dark:hover:border-gray-500';

export function SpellingSettings({
  s,
  save,
  fieldClass,
}: {
  s: Pick<AppSettings, 'spellcheck_enabled' | 'spellcheck_languages' | 'personal_dictionary'>;
  save: (changes: Partial<AppSettings>) => void;
  fieldClass: string;
}) {
  const [shipped, setShipped] = useState<string[]>([]);
  const [canAddWords, setCanAddWords] = useState(true);
  const [draft, setDraft] = useState('');
  useEffect(() => {
    let live = true;
    call('spelling.dictionaries')
      .then((d) => {
        if (!live) return;
        setShipped([...d.languages].sort((a, b) => dictionaryName(a).localeCompare(dictionaryName(b), 'en')));
        setCanAddWords(d.canAddWords);
      })
      .catch((error: Error) => console.error('[spelling]', error.message));
    return () => {
      live = false;
    };
  }, []);
  const chosen = s.spellcheck_languages;
  const toggle = (tag: string) =>
    save({ spellcheck_languages: chosen.includes(tag) ? chosen.filter((t) => t !== tag) : [...chosen, tag] });
  const word = draft.trim();
  const problem = dictionaryWordProblem(word, s.personal_dictionary);
  const add = () => {
    if (!word || problem) return;
    save({ personal_dictionary: [...s.personal_dictionary, word] });
    setDraft('');
  };
  return (
    <section aria-labelledby="setting-spelling-heading" className="mt-5 border-t border-gray-100 pt-4 dark:border-gray-700" data-testid="settings-spelling">
      <div className="flex items-center justify-between">
        <h3 id="setting-spelling-heading" className="text-sm font-semibold text-gray-900 dark:text-gray-100">
          Spelling
        </h3>
        <label className="flex items-center gap-2 text-xs font-medium text-gray-600 dark:text-gray-300">
          <input
            type="checkbox"
            data-testid="spellcheck-enabled"
            checked={s.spellcheck_enabled}
            onChange={(event) => save({ spellcheck_enabled: event.target.checked })}
            className="h-4 w-4 accent-indigo-600"
          />
          Check spelling
        </label>
      </div>
      <p className="mb-2 mt-0.5 text-xs text-gray-500 dark:text-gray-400">
        {chosen.length ? 'Words any chosen dictionary knows are correct.' : 'None chosen: your system’s language and US English.'} A story with
        its own language is checked in that language.
      </p>
      <div role="group" aria-label="Dictionaries" className={cx('mb-4 flex flex-wrap gap-1.5', !s.spellcheck_enabled && 'opacity-60')} data-testid="spelling-dictionaries">
        {shipped.map((tag) => {
          const on = chosen.includes(tag);
          return (
            <button key={tag} type="button" aria-pressed={on} data-value={tag} disabled={!s.spellcheck_enabled}
              onClick={() => toggle(tag)} className={cx(CHIP, on ? CHIP_ON : CHIP_OFF)}>
              {dictionaryName(tag)}
            </button>
          );
        })}
      </div>
      <label htmlFor="setting-dictionary-word" className="mb-1.5 block text-xs font-medium text-gray-500 dark:text-gray-400">
        Personal dictionary (this device)
      </label>
      <div className="flex gap-2">
        <input
          id="setting-dictionary-word"
          type="text"
          value={draft}
          placeholder="Add a word"
          aria-invalid={problem ? true : undefined}
          aria-describedby={problem ? 'setting-dictionary-problem' : undefined}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') {
              event.preventDefault();
              add();
            }
          }}
          className={fieldClass}
        />
        <button type="button" onClick={add} disabled={!word || !!problem}
          className="rounded-lg bg-indigo-600 px-3 text-sm font-medium text-white hover:bg-indigo-700 disabled:opacity-50">
          Add
        </button>
      </div>
      {!canAddWords && (
        <p className="mt-1 text-xs text-amber-700 dark:text-amber-400" data-testid="dictionary-unavailable">
          Qt’s dictionary converter (qwebengine_convert_dict) is not installed: your words are kept but not yet applied.
        </p>
      )}
      {problem && (
        <p id="setting-dictionary-problem" className="mt-1 text-xs text-red-600 dark:text-red-400">
          {problem}
        </p>
      )}
      <ul aria-label="Personal dictionary" data-testid="personal-dictionary" className="mt-2 flex flex-wrap gap-1.5">
        {s.personal_dictionary.map((w) => (
          <li key={w} className="flex items-center gap-1 rounded-full bg-gray-100 py-0.5 pl-2.5 pr-1 text-xs text-gray-700 dark:bg-gray-700 dark:text-gray-200">
            {w}
            <button type="button" aria-label={`Remove “${w}”`}
              onClick={() => save({ personal_dictionary: s.personal_dictionary.filter((x) => x !== w) })}
              className="rounded-full p-0.5 text-gray-500 hover:bg-gray-200 hover:text-gray-800 dark:text-gray-400 dark:hover:bg-gray-600 dark:hover:text-gray-100">
              <X size={12} aria-hidden />
            </button>
          </li>
        ))}
        {s.personal_dictionary.length === 0 && <li className="text-xs text-gray-400 dark:text-gray-500">No words yet.</li>}
      </ul>
    </section>
  );
}
