// The figures of the editor's goal indicator: the daily goal and the pace towards a 50,000-word
// month. Pure, so they can be checked against their rules.

/** The monthly pace applies only to a story whose target is exactly this. */
export const MONTHLY_TARGET = 50000;

export interface MonthlyPace {
  /** Words as a percent of 50,000, at most 100. */
  percent: number;
  /** Words expected by this day of a 30-day month. */
  expected: number;
  onPace: boolean;
}

/** `dayOfMonth` runs from 1 to 31 (the 31st expects 51,667 words). */
export function monthlyPace(words: number, dayOfMonth: number): MonthlyPace {
  const percent = Math.min(100, Math.round((words / MONTHLY_TARGET) * 100));
  const expected = Math.round((MONTHLY_TARGET / 30) * dayOfMonth);
  return { percent, expected, onPace: words >= expected };
}

/** "NaNo 50% ✓" or "NaNo 12% ↓". */
export function paceText(pace: MonthlyPace): { label: string; mark: string } {
  return { label: `NaNo ${pace.percent}%`, mark: pace.onPace ? ' ✓' : ' ↓' };
}

export function goalReached(todayWords: number, goal: number): boolean {
  return todayWords >= goal;
}

export function goalPercent(todayWords: number, goal: number): number {
  if (!(goal > 0)) return todayWords > 0 ? 100 : 0;
  return Math.max(0, Math.min(100, Math.round((todayWords / goal) * 100)));
}
