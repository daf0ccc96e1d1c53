import { afterEach, describe, expect, it } from 'vitest';
import { endGoalSession, goalProgress, goalSessionStore, noteGoalProgress, startGoalSession, type GoalSession } from './goal-session';

const MIN = 60000;
const words: GoalSession = { kind: 'words', goal: 500, startedAt: 0, wordsAtStart: 10000, reachedAt: null };
const minutes: GoalSession = { ...words, kind: 'minutes', goal: 25 };

describe('a goal session', () => {
  afterEach(() => endGoalSession());

  it.each([
    ['words added across the library', words, 10320, 0, { done: 320, percent: 64, reached: false }],
    ['words taken away count as none', words, 9000, 0, { done: 0, percent: 0, reached: false }],
    ['words at the goal', words, 10500, 0, { done: 500, percent: 100, reached: true }],
    ['whole wall-clock minutes', minutes, 0, 12.9 * MIN, { done: 12, percent: 48, reached: false }],
    ['minutes at the goal', minutes, 0, 25 * MIN, { done: 25, percent: 100, reached: true }],
    ['once reached it stays reached', { ...words, reachedAt: 5 }, 10000, 0, { done: 0, percent: 100, reached: true }],
  ] as const)('%s', (_what, session, wordsNow, now, expected) => {
    expect(goalProgress(session, wordsNow, now)).toEqual(expected);
  });

  it('is marked reached once, and ends when the writer ends it', () => {
    expect(startGoalSession('words', 100, 50, 1000)).toBe(true);
    expect(noteGoalProgress(120, 2000)).toBe(false);
    expect(noteGoalProgress(150, 3000)).toBe(true);
    expect(noteGoalProgress(400, 4000)).toBe(false);
    expect(goalSessionStore.get()?.reachedAt).toBe(3000);
    endGoalSession();
    expect(goalSessionStore.get()).toBeNull();
  });

  it('refuses a goal that is not a whole number above zero', () => {
    for (const goal of [0, -5, 2.5, Number.NaN]) expect(startGoalSession('minutes', goal, 0)).toBe(false);
    expect(goalSessionStore.get()).toBeNull();
  });
});
