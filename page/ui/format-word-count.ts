/**
 * A word count as the screens show it: the plain number below 1000, else thousands with one
 * decimal and "k" (1234 → "1.2k", 1000 → "1.0k", 15049 → "15.0k").
 */
export function formatWordCount(words: number): string {
  if (words < 1000) return String(words);
  return `${(words / 1000).toFixed(1)}k`;
}
