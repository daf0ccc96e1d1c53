export { SpellingMenu, addToDictionary } from './SpellingMenu';
export { useSpelling } from './use-spelling';
export { ignoreWord, ignoredWords } from './ignored-words';
