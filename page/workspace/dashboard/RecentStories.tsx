import type { Story } from '@/lib/records';
import { ProgressBar, cx, formatNumber, formatWordCount } from '@/ui';
import { storyStatus } from '../library';
import { goalPercent } from './dashboard-figures';

/** The stories updated last, each a button that opens it. */
export function RecentStories({
  stories,
  wordsOf,
  onOpen,
}: {
  stories: Story[];
  wordsOf: (id: string) => number;
  onOpen: (id: string) => void;
}) {
  return (
    <div className="space-y-2" data-testid="recent-stories">
      {stories.map((story) => {
        const words = wordsOf(story.id);
        const target = story.target_words ?? 0;
        return (
          <button
            key={story.id}
            type="button"
            onClick={() => onOpen(story.id)}
            className={cx(
              'block w-full rounded-xl border border-gray-200 bg-white px-4 py-3 text-left transition-all',
              'hover:border-indigo-300 hover:shadow-md hover:shadow-indigo-500/10',
              'dark:border-gray-700/70 dark:bg-gray-800 dark:hover:border-indigo-500/60',
            )}
            data-testid="recent-story"
          >
            <div className="flex items-center gap-3">
              <span className={cx('h-2 w-2 shrink-0 rounded-full', storyStatus(story.status).dot)} />
              <div className="min-w-0 flex-1">
                <div className="truncate text-sm font-medium text-gray-900 dark:text-gray-100" data-testid="recent-story-title">
                  {story.title}
                </div>
                {story.synopsis && (
                  <div className="truncate text-xs text-gray-500 dark:text-gray-400">{story.synopsis}</div>
                )}
              </div>
              <div className="shrink-0 text-right text-xs tabular-nums text-gray-500 dark:text-gray-400">
                <div>{formatWordCount(words)} words</div>
                {target > 0 && <div className="text-gray-400 dark:text-gray-500">{goalPercent(words, target)}% of goal</div>}
              </div>
            </div>
            {target > 0 && <ProgressBar className="mt-2.5 pl-5" name={`Words: ${formatNumber(words)} of ${formatNumber(target)}`} value={words} max={target} />}
          </button>
        );
      })}
    </div>
  );
}
