// The shapes of the progress chart, apart from the screen: bars of words per day, the story's
// total, and the straight target line from the first day's total to the target on the deadline.
// Pure.
import type { HistoryDay } from '@/lib/bridge';

export const CHART_WIDTH = 640;
export const CHART_HEIGHT = 220;

const DAY_MS = 86_400_000;
const dayOf = (iso: string) => Math.round(Date.parse(`${iso}T00:00:00Z`) / DAY_MS);

export interface HistoryChart {
  bars: Array<{ x: number; y: number; width: number; height: number; date: string; words: number }>;
  /** SVG path of the total, one point per day. */
  totalPath: string;
  /** Where the total stands today (the last day), marked so that a single day still shows. */
  now: { x: number; y: number } | null;
  /** SVG path of the target line; empty without a target and a deadline after the first day. */
  targetPath: string;
  maxWords: number;
  maxTotal: number;
}

export function historyChart(days: HistoryDay[], target: number | null, deadline: string): HistoryChart {
  const empty = { bars: [], totalPath: '', now: null, targetPath: '', maxWords: 0, maxTotal: 0 };
  if (days.length === 0) return empty;
  const first = dayOf(days[0]!.date);
  const last = dayOf(days[days.length - 1]!.date);
  const aimed = /^\d{4}-\d{2}-\d{2}$/.test(deadline) && !!target && target > 0;
  const end = aimed ? Math.max(last, dayOf(deadline)) : last;
  const span = Math.max(1, end - first + 1);
  const slot = CHART_WIDTH / span;
  const maxWords = Math.max(1, ...days.map((d) => d.words));
  const maxTotal = Math.max(1, ...days.map((d) => d.total), target ?? 0);
  const xOf = (day: number) => (day - first + 0.5) * slot;
  const yTotal = (total: number) => CHART_HEIGHT - (Math.max(0, total) / maxTotal) * CHART_HEIGHT;
  const bars = days.map((d) => {
    const height = (Math.max(0, d.words) / maxWords) * (CHART_HEIGHT / 2);
    return { x: (dayOf(d.date) - first) * slot, y: CHART_HEIGHT - height, width: Math.max(0.5, slot * 0.8), height, date: d.date, words: d.words };
  });
  const totalPath = days.map((d, i) => `${i ? 'L' : 'M'}${xOf(dayOf(d.date)).toFixed(1)},${yTotal(d.total).toFixed(1)}`).join(' ');
  const targetPath =
    aimed && target && end > first ? `M${xOf(first).toFixed(1)},${yTotal(days[0]!.total).toFixed(1)} L${xOf(end).toFixed(1)},${yTotal(target).toFixed(1)}` : '';
  const lastDay = days[days.length - 1]!;
  const now = { x: xOf(last), y: yTotal(lastDay.total) };
  return { bars, totalPath, now, targetPath, maxWords, maxTotal };
}
