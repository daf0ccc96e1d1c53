/**
 * The languages a story can be marked with: a language tag and its readable name. The empty tag
 * (first) means the writer's own languages. The core checks a tag's shape; this list is what the
 * story dialog offers.
 */
export interface StoryLanguage {
  tag: string;
  name: string;
}

export const STORY_LANGUAGES: StoryLanguage[] = [
  { tag: '', name: "Writer's languages (default)" },
  { tag: 'en-US', name: 'English (United States)' },
  { tag: 'en-GB', name: 'English (United Kingdom)' },
  { tag: 'en-CA', name: 'English (Canada)' },
  { tag: 'en-AU', name: 'English (Australia)' },
  { tag: 'de', name: 'German' },
  { tag: 'fr', name: 'French' },
  { tag: 'fr-CA', name: 'French (Canada)' },
  { tag: 'es', name: 'Spanish' },
  { tag: 'it', name: 'Italian' },
  { tag: 'pt-PT', name: 'Portuguese (Portugal)' },
  { tag: 'pt-BR', name: 'Portuguese (Brazil)' },
  { tag: 'nl', name: 'Dutch' },
  { tag: 'pl', name: 'Polish' },
  { tag: 'ru', name: 'Russian' },
  { tag: 'el', name: 'Greek' },
  { tag: 'sv', name: 'Swedish' },
  { tag: 'da', name: 'Danish' },
  { tag: 'nb', name: 'Norwegian Bokmål' },
  { tag: 'cs', name: 'Czech' },
  { tag: 'he', name: 'Hebrew' },
  { tag: 'ar', name: 'Arabic' },
  { tag: 'zh-Hans', name: 'Chinese (Simplified)' },
  { tag: 'ja', name: 'Japanese' },
];

/** The dialog's options; a tag the list lacks (set elsewhere, or by a newer version) is kept and shown as it is. */
export function languageOptions(current: string): { value: string; label: string }[] {
  const options = STORY_LANGUAGES.map((l) => ({ value: l.tag, label: l.tag ? `${l.name} — ${l.tag}` : l.name }));
  if (current && !STORY_LANGUAGES.some((l) => l.tag === current)) options.push({ value: current, label: current });
  return options;
}
