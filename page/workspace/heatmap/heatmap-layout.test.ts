import { describe, expect, it } from 'vitest';
import { ROW_LABELS, cellTooltip, heatStep, monthLabels, type HeatmapCell } from './heatmap-layout';

function grid(firstDay: string): HeatmapCell[] {
  const start = Date.parse(`${firstDay}T00:00:00Z`);
  return Array.from({ length: 364 }, (_, i) => ({
    date: new Date(start + i * 86_400_000).toISOString().slice(0, 10),
    words: 0,
    future: false,
  }));
}

describe('heatmap colour steps', () => {
  it.each([
    [0, 0],
    [1, 1],
    [199, 1],
    [200, 2],
    [499, 2],
    [500, 3],
    [999, 3],
    [1000, 4],
    [25_000, 4],
  ])('%i words are step %i', (words, step) => {
    expect(heatStep(words)).toBe(step);
  });
});

describe('month labels', () => {
  it('names the first column and every column whose top cell starts a new month', () => {
    const labels = monthLabels(grid('2023-03-19'));
    expect(labels).toHaveLength(52);
    // Top cells: 19 and 26 March, then 2 April.
    expect(labels.slice(0, 4)).toEqual(['Mar', '', 'Apr', '']);
    expect(labels.filter(Boolean)).toEqual(
      ['Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec', 'Jan', 'Feb', 'Mar'],
    );
  });

  it('names the first column even when it starts mid-month', () => {
    expect(monthLabels(grid('2023-06-25'))[0]).toBe('Jun');
    expect(monthLabels(grid('2023-06-25'))[1]).toBe('Jul');
  });
});

describe('row labels', () => {
  it('stand beside Monday, Wednesday and Friday of Sunday-first columns', () => {
    const days = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
    ROW_LABELS.forEach((label, row) => {
      if (label) expect(label).toBe(days[row]);
    });
    expect(ROW_LABELS.filter(Boolean)).toEqual(['Mon', 'Wed', 'Fri']);
  });
});

describe('cell tooltips', () => {
  it('give the date, and the words in locale grouping on a day with words', () => {
    expect(cellTooltip({ date: '2024-03-09', words: 0, future: false })).toBe('2024-03-09');
    expect(cellTooltip({ date: '2024-03-09', words: 1250, future: false })).toBe('2024-03-09: 1,250 words');
  });
});
