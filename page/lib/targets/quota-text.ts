// The words a story's daily quota is told in, on its card and in the status row. Pure.
import type { DailyQuota } from '@/lib/bridge';

const grouping = new Intl.NumberFormat('en-GB');
const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September', 'October', 'November', 'December'];

/** "1 March 2027" for "2027-03-01"; the text itself when it is no ISO date. */
export function longDate(iso: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  if (!m) return iso;
  return `${Number(m[3])} ${MONTHS[Number(m[2]) - 1] ?? ''} ${m[1]}`;
}

export type QuotaTone = 'plain' | 'good' | 'warn';

/** What the card and the status row say; nothing when the story has no deadline or target. */
export function quotaText(q: DailyQuota): { text: string; tone: QuotaTone } | null {
  const by = longDate(q.deadline);
  switch (q.state) {
    case 'quota': {
      const perDay = `${grouping.format(q.words_per_day)} ${q.words_per_day === 1 ? 'word' : 'words'} a day to finish by ${by}`;
      return { text: perDay, tone: q.words_today >= q.words_per_day ? 'good' : 'plain' };
    }
    case 'rest_day':
      return { text: `Not a writing day · finish by ${by}`, tone: 'plain' };
    case 'past_deadline':
      return { text: `The deadline, ${by}, has passed`, tone: 'warn' };
    case 'met':
      return { text: 'Target reached', tone: 'good' };
    default:
      return null;
  }
}

/** Today's progress against the quota, as the status row shows it ("420/1,157 today"). */
export function quotaProgress(q: DailyQuota): string | null {
  if (q.state !== 'quota') return null;
  return `${grouping.format(q.words_today)}/${grouping.format(q.words_per_day)} today`;
}

export const WEEKDAYS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'] as const;
export const EVERY_DAY = 127;

/** The mask with `weekday` (0 Monday … 6 Sunday) switched; the last day left on stays on. */
export function toggleWeekday(mask: number, weekday: number): number {
  const next = mask ^ (1 << weekday);
  return next & EVERY_DAY ? next : mask;
}
