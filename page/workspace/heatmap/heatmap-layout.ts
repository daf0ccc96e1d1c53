// How the writing history grid is drawn: colour steps, month labels and row labels.
import { formatNumber } from '@/ui';

export interface HeatmapCell {
  date: string;
  words: number;
  future: boolean;
}

export const WEEKS = 52;
export const DAYS = 7;

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/** The five colour steps, least first: light theme, then the dark theme's shade. */
export const HEAT_STEPS = [
  'heat-0 bg-gray-100 dark:bg-gray-700/70',
  'heat-1 bg-indigo-100 dark:bg-indigo-900/70',
  'heat-2 bg-indigo-300 dark:bg-indigo-700',
  'heat-3 bg-indigo-500 dark:bg-indigo-500',
  'heat-4 bg-indigo-700 dark:bg-indigo-800',
];

/** The step for a day's words: 0, 1–199, 200–499, 500–999, 1000 or more. */
export function heatStep(words: number): number {
  if (words <= 0) return 0;
  if (words < 200) return 1;
  if (words < 500) return 2;
  if (words < 1000) return 3;
  return 4;
}

/**
 * Rows run Sunday (top) to Saturday, so the labels stand beside Monday, Wednesday and Friday.
 */
export const ROW_LABELS = ['', 'Mon', '', 'Wed', '', 'Fri', ''];

/** Per column, the short month of its top cell when it differs from the last month named. */
export function monthLabels(cells: HeatmapCell[]): string[] {
  const labels: string[] = [];
  let last = -1;
  for (let c = 0; c * DAYS < cells.length; c++) {
    const month = Number(cells[c * DAYS].date.slice(5, 7)) - 1;
    if (month !== last) {
      labels.push(MONTHS[month] ?? '');
      last = month;
    } else {
      labels.push('');
    }
  }
  return labels;
}

/** "2024-03-09", or "2024-03-09: 1,250 words" on a day with words. */
export function cellTooltip(cell: HeatmapCell): string {
  return cell.words > 0 ? `${cell.date}: ${formatNumber(cell.words)} words` : cell.date;
}
