// Keeps the engine's spell checking in step with the open story's language, the writer's
// spelling preferences and the words ignored this session. The core picks the dictionaries.
import { useEffect, useState } from 'react';
import { call } from '@/lib/bridge';
import { useSettings } from '@/lib/stores';
import { ignoredWords, onIgnoredWordsChange } from './ignored-words';

export function useSpelling(storyId: string | null, storyLanguage: string): void {
  const enabled = useSettings((s) => s.spellcheck_enabled);
  const languages = useSettings((s) => s.spellcheck_languages);
  const words = useSettings((s) => s.personal_dictionary);
  const loaded = useSettings((s) => s.loaded);
  const [ignoredVersion, setIgnoredVersion] = useState(0);
  useEffect(() => onIgnoredWordsChange(() => setIgnoredVersion((v) => v + 1)), []);
  useEffect(() => {
    if (!loaded) return;
    call('spelling.apply', { storyId, ignored: ignoredWords() }).catch((error: Error) =>
      console.error('[spelling]', error.message),
    );
  }, [loaded, storyId, storyLanguage, enabled, languages, words, ignoredVersion]);
}
