/**
 * The tab of a tab list that an arrow key, Home or End leads to from `current` (round at both
 * ends), or null for any other key. Both arrow pairs move, so one rule serves rows and columns.
 */
export function tabKeyTarget<T>(key: string, tabs: readonly T[], current: T): T | null {
  const at = Math.max(0, tabs.indexOf(current));
  const n = tabs.length;
  if (!n) return null;
  if (key === 'ArrowDown' || key === 'ArrowRight') return tabs[(at + 1) % n];
  if (key === 'ArrowUp' || key === 'ArrowLeft') return tabs[(at - 1 + n) % n];
  if (key === 'Home') return tabs[0];
  if (key === 'End') return tabs[n - 1];
  return null;
}
