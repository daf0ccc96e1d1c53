/** Percent of `value` against `max` as the progress bars show it: rounded, at most 100. */
export function progressPercent(value: number, max = 100): number {
  if (!(max > 0)) return value > 0 ? 100 : 0;
  return Math.max(0, Math.min(100, Math.round((value / max) * 100)));
}
