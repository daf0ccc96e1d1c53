// Words the writer chose to ignore: for this run of the program only, never stored.
const words = new Set<string>();
const listeners = new Set<() => void>();

export function ignoredWords(): string[] {
  return [...words];
}

export function ignoreWord(word: string): void {
  if (words.has(word)) return;
  words.add(word);
  for (const listener of listeners) listener();
}

export function onIgnoredWordsChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** For tests. */
export function clearIgnoredWords(): void {
  words.clear();
}
