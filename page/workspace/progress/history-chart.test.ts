import { describe, expect, it } from 'vitest';
import { CHART_HEIGHT, CHART_WIDTH, historyChart } from './history-chart';

const days = [
  { date: '2027-01-01', words: 400, total: 1400 },
  { date: '2027-01-02', words: 0, total: 1400 },
  { date: '2027-01-03', words: 200, total: 1600 },
  { date: '2027-01-04', words: 100, total: 1700 },
];

describe('the progress chart', () => {
  it('draws a bar a day scaled to the busiest day, and the total to the top of the target', () => {
    const c = historyChart(days, 2000, '');
    expect(c.bars.map((b) => b.height)).toEqual([CHART_HEIGHT / 2, 0, CHART_HEIGHT / 4, CHART_HEIGHT / 8]);
    expect(c.bars.at(-1)!.x + c.bars.at(-1)!.width).toBeLessThanOrEqual(CHART_WIDTH);
    expect(c.maxTotal).toBe(2000);
    expect(c.totalPath.split(' ')).toHaveLength(4);
    expect(c.targetPath).toBe('');
    expect(c.now).toEqual({ x: (CHART_WIDTH / 4) * 3.5, y: CHART_HEIGHT - (1700 / 2000) * CHART_HEIGHT });
  });

  it('runs the target line from the first day to the target on the deadline, widening the days shown', () => {
    const c = historyChart(days, 3000, '2027-01-08');
    // Eight days shown: the last bar stands at the fourth of eight slots.
    expect(c.bars.at(-1)!.x).toBeCloseTo((CHART_WIDTH / 8) * 3);
    const [, end] = c.targetPath.split(' ');
    expect(end).toBe(`L${((CHART_WIDTH / 8) * 7.5).toFixed(1)},${(0).toFixed(1)}`);
  });

  it('has nothing to draw without days', () => {
    expect(historyChart([], 1000, '2027-01-08').bars).toEqual([]);
  });
});
