import { useEffect, useState } from 'react';
import { call, type DailyQuota } from '@/lib/bridge';
import type { Story } from '@/lib/records';

/**
 * The story's daily quota, worked out in the core, fetched again when the story's row or its
 * words change; none while the story has no deadline and target (nothing is asked then), and the
 * previous figure when a query fails.
 */
export function useQuota(story: Story | null, words: number): DailyQuota | null {
  const [quota, setQuota] = useState<DailyQuota | null>(null);
  const asks = !!story && !!story.deadline && (story.target_words ?? 0) > 0;
  useEffect(() => {
    if (!story || !asks) {
      setQuota(null);
      return;
    }
    let live = true;
    call('stats.quota', { storyId: story.id, wordsNow: words })
      .then((q) => live && setQuota(q))
      .catch((error: Error) => console.error('[stats]', error.message));
    return () => {
      live = false;
    };
  }, [story?.id, story?.deadline, story?.writing_days, story?.target_words, words, asks]);
  return quota;
}
