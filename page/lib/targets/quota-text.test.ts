import { describe, expect, it } from 'vitest';
import type { DailyQuota } from '@/lib/bridge';
import { longDate, quotaProgress, quotaText, toggleWeekday } from './quota-text';

const base: DailyQuota = { state: 'quota', words_per_day: 1157, words_today: 0, writing_days_left: 30, words_left: 34710, deadline: '2027-03-01' };

describe('the quota as words', () => {
  it.each([
    [{}, '1,157 words a day to finish by 1 March 2027', 'plain'],
    [{ words_today: 1157 }, '1,157 words a day to finish by 1 March 2027', 'good'],
    [{ words_per_day: 1 }, '1 word a day to finish by 1 March 2027', 'plain'],
    [{ state: 'rest_day' }, 'Not a writing day · finish by 1 March 2027', 'plain'],
    [{ state: 'past_deadline' }, 'The deadline, 1 March 2027, has passed', 'warn'],
    [{ state: 'met' }, 'Target reached', 'good'],
  ] as const)('%o', (change, text, tone) => {
    expect(quotaText({ ...base, ...change } as DailyQuota)).toEqual({ text, tone });
  });

  it('says nothing without a deadline, and shows progress only on a quota day', () => {
    expect(quotaText({ ...base, state: 'none' })).toBeNull();
    expect(quotaProgress({ ...base, words_today: 420 })).toBe('420/1,157 today');
    expect(quotaProgress({ ...base, state: 'rest_day' })).toBeNull();
  });

  it('writes dates day, month name, year', () => {
    expect(longDate('2027-12-09')).toBe('9 December 2027');
    expect(longDate('soon')).toBe('soon');
  });

  it('toggles weekdays but never the last one off', () => {
    expect(toggleWeekday(127, 6)).toBe(63);
    expect(toggleWeekday(63, 6)).toBe(127);
    expect(toggleWeekday(1, 0)).toBe(1);
  });
});
