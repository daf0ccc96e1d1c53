// A story's progress over time: words written per day on this device, and the story's total
// against the line to its target on its deadline, with the same figures in a table for
// assistive technologies.
import { TrendingUp } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { call, type HistoryDay } from '@/lib/bridge';
import { storyWordCount, useLibrary } from '@/lib/stores';
import { longDate, quotaText } from '@/lib/targets/quota-text';
import { useQuota } from '@/lib/targets/use-quota';
import { CHART_HEIGHT, CHART_WIDTH, historyChart } from './history-chart';

const grouping = new Intl.NumberFormat('en-GB');

// Rows of the table behind the chart added per frame: laying out years of days at once held the
// first frame of the view for a tenth of a second, and the table is there for assistive
// technologies, a few frames after the chart.
const ROWS_PER_FRAME = 120;

export function ProgressView() {
  const storyId = useLibrary((s) => s.activeStoryId);
  const story = useLibrary((s) => s.stories.find((st) => st.id === s.activeStoryId) ?? null);
  const words = useLibrary((s) => (s.activeStoryId ? storyWordCount(s, s.activeStoryId) : 0));
  const quota = useQuota(story, words);
  const [days, setDays] = useState<HistoryDay[] | null>(null);

  useEffect(() => {
    if (!storyId) return;
    let live = true;
    call('stats.history', { storyId, wordsNow: words })
      .then((d) => live && setDays(d))
      .catch((error: Error) => console.error('[stats]', error.message));
    return () => {
      live = false;
    };
  }, [storyId, words]);

  const written = useMemo(() => (days ?? []).filter((d) => d.words !== 0), [days]);
  const rows = useRowsByFrames(written.length, written);
  const chart = useMemo(() => historyChart(days ?? [], story?.target_words ?? null, story?.deadline ?? ''), [days, story?.target_words, story?.deadline]);
  const barsPath = useMemo(() => chart.bars.map((b) => `M${b.x},${b.y}h${b.width}v${b.height}h${-b.width}z`).join(''), [chart]);
  if (!storyId || !story) return null;
  const said = quota && quotaText(quota);

  return (
    <div className="flex min-w-0 flex-1 flex-col overflow-y-auto bg-white dark:bg-gray-900" data-testid="panel-progress">
      <header className="flex items-center gap-2 border-b border-gray-200 px-4 py-2 dark:border-gray-800">
        <TrendingUp size={16} aria-hidden className="text-indigo-500" />
        <h2 className="text-sm font-semibold text-gray-900 dark:text-gray-100">Progress</h2>
        <span className="velnor-status text-xs text-gray-500 dark:text-gray-400">Words written on this device</span>
      </header>
      <div className="space-y-4 p-4">
        <dl className="flex flex-wrap gap-x-8 gap-y-2 text-sm" data-testid="progress-figures">
          <div>
            <dt className="text-xs text-gray-500 dark:text-gray-400">Words now</dt>
            <dd className="font-semibold tabular-nums text-gray-900 dark:text-gray-100">{grouping.format(words)}</dd>
          </div>
          {(story.target_words ?? 0) > 0 && (
            <div>
              <dt className="text-xs text-gray-500 dark:text-gray-400">Target</dt>
              <dd className="font-semibold tabular-nums text-gray-900 dark:text-gray-100">{grouping.format(story.target_words ?? 0)}</dd>
            </div>
          )}
          {story.deadline && (
            <div>
              <dt className="text-xs text-gray-500 dark:text-gray-400">Deadline</dt>
              <dd className="font-semibold text-gray-900 dark:text-gray-100">{longDate(story.deadline)}</dd>
            </div>
          )}
          {said && (
            <div>
              <dt className="text-xs text-gray-500 dark:text-gray-400">Today</dt>
              <dd className="font-semibold text-gray-900 dark:text-gray-100" data-testid="progress-quota">{said.text}</dd>
            </div>
          )}
        </dl>
        <figure className="rounded-lg border border-gray-200 p-3 dark:border-gray-700">
          <svg
            viewBox={`0 0 ${CHART_WIDTH} ${CHART_HEIGHT}`}
            className="h-auto w-full"
            aria-hidden="true"
            data-testid="progress-chart"
            data-days={days?.length ?? 0}
          >
            <line x1={0} x2={CHART_WIDTH} y1={CHART_HEIGHT - 0.5} y2={CHART_HEIGHT - 0.5} className="stroke-gray-300 dark:stroke-gray-600" />
            {/* One shape for every bar: years of days stay one element to draw. */}
            <path d={barsPath} className="fill-indigo-300 dark:fill-indigo-500/60" data-testid="progress-bars" />
            {chart.targetPath && (
              <path d={chart.targetPath} fill="none" strokeWidth={2} strokeDasharray="6 4" className="stroke-orange-600 dark:stroke-orange-400" data-testid="progress-target-line" />
            )}
            {chart.totalPath && <path d={chart.totalPath} fill="none" strokeWidth={2.5} className="stroke-indigo-700 dark:stroke-indigo-300" />}
            {chart.now && <circle cx={chart.now.x} cy={chart.now.y} r={4} className="fill-indigo-700 dark:fill-indigo-300" />}
          </svg>
          <figcaption className="mt-2 flex flex-wrap gap-4 text-xs text-gray-600 dark:text-gray-300">
            <span className="flex items-center gap-1.5">
              <span aria-hidden className="inline-block h-2.5 w-2.5 rounded-sm bg-indigo-300 dark:bg-indigo-500/60" />
              Words written that day
            </span>
            <span className="flex items-center gap-1.5">
              <span aria-hidden className="inline-block h-0.5 w-4 bg-indigo-700 dark:bg-indigo-300" />
              The story's total
            </span>
            {chart.targetPath && (
              <span className="flex items-center gap-1.5">
                <span aria-hidden className="inline-block h-0.5 w-4 border-t-2 border-dashed border-orange-600 dark:border-orange-400" />
                The way to the target by the deadline
              </span>
            )}
          </figcaption>
        </figure>
        <table className="sr-only" data-testid="progress-table" data-complete={rows >= written.length}>
          <caption>Words written per day on this device, and the story's total at the end of each day</caption>
          <thead>
            <tr>
              <th scope="col">Day</th>
              <th scope="col">Words written</th>
              <th scope="col">Total</th>
            </tr>
          </thead>
          <tbody>
            {written.slice(0, rows).map((d) => (
              <tr key={d.date}>
                <th scope="row">{longDate(d.date)}</th>
                <td>{grouping.format(d.words)}</td>
                <td>{grouping.format(d.total)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        {days && written.length === 0 && (
          <p className="text-sm text-gray-600 dark:text-gray-300" data-testid="progress-empty">
            No writing sessions on this device yet.
          </p>
        )}
      </div>
    </div>
  );
}

/** How many of `count` rows to show: the first frame's share, then more on each next frame. */
function useRowsByFrames(count: number, list: unknown): number {
  const [rows, setRows] = useState(ROWS_PER_FRAME);
  useEffect(() => setRows(ROWS_PER_FRAME), [list]);
  useEffect(() => {
    if (rows >= count) return;
    const frame = requestAnimationFrame(() => setRows((r) => r + ROWS_PER_FRAME));
    return () => cancelAnimationFrame(frame);
  }, [rows, count]);
  return rows;
}
