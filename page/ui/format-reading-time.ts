/** Minutes of reading at 250 words a minute, rounded up; 0 words give 0 minutes. */
export function readingMinutes(words: number): number {
  return Math.ceil(Math.max(0, words) / 250);
}

/** "42m read", "1h read", "1h 1m read". */
export function formatReadingTime(words: number): string {
  const minutes = readingMinutes(words);
  if (minutes < 60) return `${minutes}m read`;
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours}h read` : `${hours}h ${rest}m read`;
}
