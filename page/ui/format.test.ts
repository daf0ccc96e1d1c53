import { describe, expect, it } from 'vitest';
import { formatReadingTime, readingMinutes } from './format-reading-time';
import { formatWordCount } from './format-word-count';
import { progressPercent } from './progress';

describe('word counts', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [1000, '1.0k'],
    [1234, '1.2k'],
    [12480, '12.5k'],
    [15049, '15.0k'],
    [1_250_000, '1250.0k'],
  ])('%i words show as %s', (words, text) => {
    expect(formatWordCount(words)).toBe(text);
  });
});

describe('reading time at 250 words a minute, rounded up', () => {
  it.each([
    [0, '0m read'],
    [1, '1m read'],
    [250, '1m read'],
    [251, '2m read'],
    [14_750, '59m read'],
    [15_000, '1h read'],
    [15_001, '1h 1m read'],
    [30_000, '2h read'],
    [45_250, '3h 1m read'],
  ])('%i words read in %s', (words, text) => {
    expect(formatReadingTime(words)).toBe(text);
  });

  it('counts no minutes for no words', () => {
    expect(readingMinutes(0)).toBe(0);
  });
});

describe('progress percent', () => {
  it.each([
    [0, 100, 0],
    [50, 100, 50],
    [1, 3, 33],
    [2, 3, 67],
    [600, 500, 100],
    [500, 500, 100],
    [0, 80000, 0],
  ])('%i of %i is %i %%', (value, max, percent) => {
    expect(progressPercent(value, max)).toBe(percent);
  });

  it('treats a missing maximum as full once anything is there', () => {
    expect(progressPercent(0, 0)).toBe(0);
    expect(progressPercent(5, 0)).toBe(100);
  });
});
