import { useEffect, useState } from 'react';
import { call } from '@/lib/bridge';
import type { HeatmapCell } from './heatmap-layout';

export interface HeatmapData {
  today: string;
  daysActive: number;
  wordsTotal: number;
  cells: HeatmapCell[];
}

/**
 * A story's writing history, or every story's for `null`, reloaded whenever the story or
 * `refreshKey` changes; kept as it was when a load fails.
 */
export function useHeatmap(storyId: string | null, refreshKey?: unknown): HeatmapData | null {
  const [data, setData] = useState<HeatmapData | null>(null);
  useEffect(() => {
    let live = true;
    call('stats.heatmap', { storyId })
      .then((h) => {
        // The same history again draws nothing again.
        if (live)
          setData((old) =>
            old && old.today === h.today && old.daysActive === h.days_active && old.wordsTotal === h.words_total && JSON.stringify(old.cells) === JSON.stringify(h.cells)
              ? old
              : { today: h.today, daysActive: h.days_active, wordsTotal: h.words_total, cells: h.cells },
          );
      })
      .catch((error: Error) => console.error('[stats]', error.message));
    return () => {
      live = false;
    };
  }, [storyId, refreshKey]);
  return data;
}
