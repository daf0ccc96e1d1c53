import { useEffect, useState } from 'react';
import { call } from '@/lib/bridge';

export interface WritingFigures {
  streak: number;
  today: number;
}

/**
 * The writing streak and today's words of one story, or of every story for `null` (worked out
 * in the core), fetched when shown and again whenever `refreshKey` changes; the previous values
 * when a query fails.
 */
export function useWritingFigures(storyId: string | null, refreshKey: unknown): WritingFigures {
  const [figures, setFigures] = useState<WritingFigures>({ streak: 0, today: 0 });
  useEffect(() => {
    let live = true;
    call('stats.getWritingStreak', { storyId })
      .then((streak) => live && setFigures((f) => ({ ...f, streak })))
      .catch((error: Error) => console.error('[stats]', error.message));
    call('stats.getWordsWrittenToday', { storyId })
      .then((today) => live && setFigures((f) => ({ ...f, today })))
      .catch((error: Error) => console.error('[stats]', error.message));
    return () => {
      live = false;
    };
  }, [storyId, refreshKey]);
  return figures;
}
