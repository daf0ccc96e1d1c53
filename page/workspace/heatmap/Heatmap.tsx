import { memo, useEffect, useMemo, useRef } from 'react';
import { cx, formatNumber } from '@/ui';
import { DAYS, HEAT_STEPS, ROW_LABELS, WEEKS, cellTooltip, heatStep, monthLabels, type HeatmapCell } from './heatmap-layout';
import { useHeatmap } from './use-heatmap';

/** A year of days, all empty, for a story without a history (or before it has loaded). */
function blankCells(): HeatmapCell[] {
  return Array.from({ length: WEEKS * DAYS }, () => ({ date: '', words: 0, future: false }));
}

/** The writing history of one story, or of the whole library for `null`: 52 weeks of days coloured by the words written. */
// Memoized: its year of cells is redrawn only for another story or history, not at each change
// of the library around it (a pull brings many).
export const Heatmap = memo(function Heatmap({
  storyId,
  refreshKey,
  className,
}: {
  storyId: string | null;
  refreshKey?: unknown;
  className?: string;
}) {
  const data = useHeatmap(storyId, refreshKey);
  const cells = data?.cells.length === WEEKS * DAYS ? data.cells : blankCells();
  const months = useMemo(() => (cells[0].date ? monthLabels(cells) : []), [cells]);
  const scroller = useRef<HTMLDivElement>(null);

  // The latest weeks matter most: when the grid is wider than its panel, show its right end.
  // The latest weeks in view. Measured at the next frame, when the engine lays the page out
  // anyway: measured here, it would lay out the whole page once more in the middle of whatever
  // else changed with the data.
  useEffect(() => {
    const frame = requestAnimationFrame(() => {
      const el = scroller.current;
      if (el) el.scrollLeft = el.scrollWidth;
    });
    return () => cancelAnimationFrame(frame);
  }, [data]);

  return (
    <section
      className={cx('rounded-xl border border-gray-200 bg-white p-4 dark:border-gray-700/70 dark:bg-gray-800', className)}
      data-testid="heatmap"
    >
      <div className="mb-3 flex items-baseline justify-between gap-4">
        <h3 className="text-sm font-semibold text-gray-900 dark:text-gray-100">Writing History</h3>
        <div className="flex gap-3 text-xs text-gray-500 dark:text-gray-400" data-testid="heatmap-figures">
          <span>{data?.daysActive ?? 0} days active</span>
          <span>{formatNumber(data?.wordsTotal ?? 0)} words total</span>
        </div>
      </div>
      {/* 10 px cells with 3 px gaps: the year and its day names take 701 px, so the grid fits the
          dashboard's column at the default window size and scrolls only in a narrower window. */}
      <div className="flex">
        {/* The day names stay beside their rows while the weeks scroll. */}
        <div className="mr-2 flex w-5 shrink-0 flex-col gap-[3px] pt-4" aria-hidden="true" data-testid="heatmap-days">
          {ROW_LABELS.map((label, r) => (
            <span key={r} className="h-2.5 text-[9px] leading-[10px] text-gray-400 dark:text-gray-500">
              {label}
            </span>
          ))}
        </div>
        {/* Focusable, so the keyboard can scroll back through the weeks. */}
        <div
          ref={scroller}
          tabIndex={0}
          role="group"
          aria-label="Words written per day"
          className="min-w-0 overflow-x-auto rounded pb-1 focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-indigo-500"
        >
          <div className="w-max">
            <div className="mb-1 flex gap-[3px]" aria-hidden="true">
              {Array.from({ length: WEEKS }, (_, c) => (
                <span key={c} className="w-2.5 overflow-visible whitespace-nowrap text-[9px] leading-3 text-gray-400 dark:text-gray-500">
                  {months[c] ?? ''}
                </span>
              ))}
            </div>
            <div className="grid grid-flow-col grid-rows-7 gap-[3px]" data-testid="heatmap-grid">
              {cells.map((cell, i) =>
                cell.future ? (
                  <span key={i} className="h-2.5 w-2.5" />
                ) : (
                  <span
                    key={i}
                    role={cell.date ? 'img' : undefined}
                    aria-label={cell.date ? cellTooltip(cell) : undefined}
                    title={cell.date ? cellTooltip(cell) : undefined}
                    data-date={cell.date || undefined}
                    data-words={cell.words}
                    className={cx('h-2.5 w-2.5 rounded-[2px]', HEAT_STEPS[heatStep(cell.words)])}
                  />
                ),
              )}
            </div>
          </div>
        </div>
      </div>
      <div aria-hidden="true" className="mt-2 flex items-center justify-end gap-1 text-[10px] text-gray-400 dark:text-gray-500">
        <span className="mr-0.5">Less</span>
        {HEAT_STEPS.map((step) => (
          <span key={step} className={cx('h-3 w-3 rounded-[2px]', step)} />
        ))}
        <span className="ml-0.5">More</span>
      </div>
    </section>
  );
});
