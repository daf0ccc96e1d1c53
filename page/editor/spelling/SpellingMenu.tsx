// The context menu over a misspelt word: the checker's suggestions, "Add to dictionary" (kept in
// the preferences) and "Ignore" (for this session). The host asks for it ("spelling.menu") when
// the writer opens the context menu on a word its checker marked. Pressing an entry keeps the
// focus and the selection in the text, where the replacement goes.
import { useEffect, useState } from 'react';
import { call, subscribe, type SpellingMenuRequest } from '@/lib/bridge';
import { settings, settingsMirror } from '@/lib/stores';
import { Menu, MenuItem } from '@/ui';
import { ignoreWord } from './ignored-words';

const MENU_WIDTH = 224;

function keepFocus(event: React.MouseEvent) {
  event.preventDefault();
}

export function addToDictionary(word: string): Promise<null> {
  const words = settingsMirror.get().personal_dictionary;
  if (words.includes(word)) return Promise.resolve(null);
  return settings.update({ personal_dictionary: [...words, word] });
}

export function SpellingMenu() {
  const [request, setRequest] = useState<SpellingMenuRequest | null>(null);
  useEffect(() => subscribe('spelling.menu', setRequest), []);
  useEffect(() => {
    if (!request) return;
    const close = () => setRequest(null);
    window.addEventListener('blur', close);
    window.addEventListener('resize', close);
    document.addEventListener('scroll', close, true);
    return () => {
      window.removeEventListener('blur', close);
      window.removeEventListener('resize', close);
      document.removeEventListener('scroll', close, true);
    };
  }, [request]);
  if (!request) return null;
  const close = () => setRequest(null);
  const left = Math.max(4, Math.min(request.x, window.innerWidth - MENU_WIDTH - 4));
  const suggestions = request.suggestions.slice(0, 5);
  return (
    <div data-testid="spelling-menu" data-word={request.word} style={{ position: 'fixed', left, top: request.y, width: MENU_WIDTH, zIndex: 200 }}>
      <Menu open onClose={close} className="left-0 top-0 w-full">
        {suggestions.map((s) => (
          <MenuItem key={s} className="font-medium" onMouseDown={keepFocus} onClick={() => {
            close();
            void call('spelling.replace', { word: s });
          }}>
            {s}
          </MenuItem>
        ))}
        {suggestions.length === 0 && <MenuItem disabled className="!text-gray-500 dark:!text-gray-400">No suggestions</MenuItem>}
        <div role="separator" className="my-1 border-t border-gray-100 dark:border-gray-700" />
        <MenuItem onMouseDown={keepFocus} onClick={() => {
          close();
          addToDictionary(request.word).catch((error: Error) => console.error('[spelling]', error.message));
        }}>
          Add to dictionary
        </MenuItem>
        <MenuItem onMouseDown={keepFocus} onClick={() => {
          close();
          ignoreWord(request.word);
        }}>
          Ignore
        </MenuItem>
      </Menu>
    </div>
  );
}
