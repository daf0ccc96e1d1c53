import { describe, expect, it } from 'vitest';
import { goalPercent, goalReached, monthlyPace, paceText } from './goal-figures';

describe('monthly pace', () => {
  const cases: [words: number, day: number, percent: number, expected: number, mark: string][] = [
    [25000, 15, 50, 25000, ' ✓'],
    [24999, 15, 50, 25000, ' ↓'],
    [0, 1, 0, 1667, ' ↓'],
    [51667, 31, 100, 51667, ' ✓'],
    [80000, 10, 100, 16667, ' ✓'],
    [1234, 2, 2, 3333, ' ↓'],
  ];
  it.each(cases)('%i words on day %i: %i%% of the month, %i expected', (words, day, percent, expected, mark) => {
    const pace = monthlyPace(words, day);
    expect(pace).toMatchObject({ percent, expected });
    expect(paceText(pace)).toEqual({ label: `NaNo ${percent}%`, mark });
  });
});

describe('daily goal', () => {
  it('is reached, and full, exactly at the goal', () => {
    expect(goalReached(499, 500)).toBe(false);
    expect(goalReached(500, 500)).toBe(true);
    expect(goalPercent(500, 500)).toBe(100);
    expect(goalPercent(250, 500)).toBe(50);
    expect(goalPercent(900, 500)).toBe(100);
  });
});
