import { describe, expect, it } from 'vitest';
import { formatRelativeAge, wholeMonthsBetween } from './relative-age';

const NOW = new Date(2024, 5, 15, 12, 0, 0);
const ago = (seconds: number) => new Date(NOW.getTime() - seconds * 1000);
const MIN = 60;
const HOUR = 3600;
const DAY = 86400;

describe('formatRelativeAge', () => {
  it.each([
    [0, 'less than a minute ago'],
    [29, 'less than a minute ago'],
    [30, '1 minute ago'],
    [89, '1 minute ago'],
    [90, '2 minutes ago'],
    [44 * MIN + 29, '44 minutes ago'],
    [44 * MIN + 30, 'about 1 hour ago'],
    [89 * MIN + 29, 'about 1 hour ago'],
    [89 * MIN + 30, 'about 2 hours ago'],
    [100 * MIN, 'about 2 hours ago'],
    [149 * MIN + 29, 'about 2 hours ago'],
    [150 * MIN, 'about 3 hours ago'],
    [1439 * MIN, 'about 24 hours ago'],
    [1440 * MIN, '1 day ago'],
    [40 * HOUR, '1 day ago'],
    [2519 * MIN, '1 day ago'],
    [2520 * MIN, '2 days ago'],
    [50 * HOUR, '2 days ago'],
    [3 * DAY + 11 * HOUR, '3 days ago'],
    [3 * DAY + 12 * HOUR, '4 days ago'],
    [43199 * MIN, '30 days ago'],
    [43200 * MIN, 'about 1 month ago'],
    [64799 * MIN, 'about 1 month ago'],
    [64800 * MIN, 'about 2 months ago'],
    [86399 * MIN, 'about 2 months ago'],
    [86400 * MIN, '2 months ago'],
    [200 * DAY, '7 months ago'],
  ])('%i seconds ago reads "%s"', (seconds, text) => {
    expect(formatRelativeAge(ago(seconds), NOW)).toBe(text);
  });

  it.each([
    [new Date(2023, 5, 16, 12), '12 months ago'], // one day short of a whole year
    [new Date(2023, 5, 15, 12), 'about 1 year ago'],
    [new Date(2023, 3, 15, 12), 'about 1 year ago'], // 14 months
    [new Date(2023, 2, 15, 12), 'over 1 year ago'], // 15 months
    [new Date(2022, 9, 15, 12), 'over 1 year ago'], // 20 months
    [new Date(2022, 8, 15, 12), 'almost 2 years ago'], // 21 months
    [new Date(2021, 5, 15, 12), 'about 3 years ago'],
    [new Date(2020, 11, 15, 12), 'over 3 years ago'],
  ])('%s reads "%s" (calendar months)', (savedAt, text) => {
    expect(formatRelativeAge(savedAt, NOW)).toBe(text);
  });

  it.each([
    [-90, 'in 2 minutes'],
    [-50 * HOUR, 'in 2 days'],
    [-10, 'in less than a minute'],
  ])('a moment %i seconds ahead reads "%s"', (seconds, text) => {
    expect(formatRelativeAge(ago(seconds), NOW)).toBe(text);
  });

  it('counts a month once the same day is reached, clamping to the month end', () => {
    expect(wholeMonthsBetween(new Date(2024, 0, 31), new Date(2024, 1, 29))).toBe(1);
    expect(wholeMonthsBetween(new Date(2024, 0, 31), new Date(2024, 1, 28))).toBe(0);
    expect(wholeMonthsBetween(new Date(2023, 5, 15, 13), new Date(2024, 5, 15, 12))).toBe(11);
  });
});
