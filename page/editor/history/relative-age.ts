// How long ago a version was saved, in English words. The age is counted in whole minutes
// (rounded to the nearest); from a year on it is counted in calendar months.

const MINUTES_IN_DAY = 1440;
const MINUTES_IN_MONTH = 43200;
const MINUTES_IN_TWO_MONTHS = 86400;

function plural(count: number, one: string, many: string): string {
  return count === 1 ? one : many.replace('{{count}}', String(count));
}

// Whole calendar months from `earlier` to `later` (local time): a month counts once the same day
// and time of day are reached, the day clamped to the month's last.
export function wholeMonthsBetween(earlier: Date, later: Date): number {
  let months = (later.getFullYear() - earlier.getFullYear()) * 12 + later.getMonth() - earlier.getMonth();
  const shifted = new Date(earlier.getTime());
  const day = earlier.getDate();
  shifted.setDate(1);
  shifted.setMonth(shifted.getMonth() + months);
  const lastDay = new Date(shifted.getFullYear(), shifted.getMonth() + 1, 0).getDate();
  shifted.setDate(Math.min(day, lastDay));
  if (shifted.getTime() > later.getTime()) months--;
  return Math.max(0, months);
}

function distance(minutes: number, earlier: Date, later: Date): string {
  if (minutes === 0) return 'less than a minute';
  if (minutes < 45) return plural(minutes, '1 minute', '{{count}} minutes');
  if (minutes < 90) return 'about 1 hour';
  if (minutes < MINUTES_IN_DAY) return `about ${Math.round(minutes / 60)} hours`;
  if (minutes < 2520) return '1 day';
  if (minutes < MINUTES_IN_MONTH) return `${Math.round(minutes / MINUTES_IN_DAY)} days`;
  if (minutes < MINUTES_IN_TWO_MONTHS) {
    return Math.round(minutes / MINUTES_IN_MONTH) === 1 ? 'about 1 month' : 'about 2 months';
  }
  const months = wholeMonthsBetween(earlier, later);
  if (months < 12) return `${Math.round(minutes / MINUTES_IN_MONTH)} months`;
  const years = Math.floor(months / 12);
  const rest = months % 12;
  if (rest < 3) return plural(years, 'about 1 year', 'about {{count}} years');
  if (rest < 9) return plural(years, 'over 1 year', 'over {{count}} years');
  return `almost ${years + 1} years`;
}

/** "2 minutes ago", "about 3 hours ago", "in 1 day" (a moment in the future). */
export function formatRelativeAge(savedAt: Date, now: Date): string {
  const seconds = (now.getTime() - savedAt.getTime()) / 1000;
  const minutes = Math.round(Math.abs(seconds) / 60);
  const future = seconds < 0;
  const words = future ? distance(minutes, now, savedAt) : distance(minutes, savedAt, now);
  return future ? `in ${words}` : `${words} ago`;
}
