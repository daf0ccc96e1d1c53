// Which English the grammar checker reads a story as, if any: the story's own language, or where
// it has none, the writer's first spell-checking language. The checker knows English only.
import type { GrammarDialect } from './protocol';

const DIALECTS: Record<string, GrammarDialect> = {
  US: 'American',
  GB: 'British',
  UK: 'British',
  IE: 'British',
  NZ: 'British',
  ZA: 'British',
  AU: 'Australian',
  CA: 'Canadian',
  IN: 'Indian',
};

/** The dialect for a language tag ("en-GB", "en_AU", "en"), or null for a language not English. */
export function grammarDialectFor(storyLanguage: string, firstSpellingLanguage = 'en-US'): GrammarDialect | null {
  const tag = (storyLanguage.trim() || firstSpellingLanguage.trim()).replace(/_/g, '-');
  const [language, ...rest] = tag.split('-');
  if (language.toLowerCase() !== 'en') return null;
  const region = rest.find((part) => /^[a-z]{2}$/i.test(part))?.toUpperCase();
  return (region && DIALECTS[region]) || 'American';
}
