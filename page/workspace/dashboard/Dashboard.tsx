import { BookOpen, Settings } from 'lucide-react';
import { useMemo, useState } from 'react';
import { figuresByStory, useLibrary, useLibraryLoadFailure, useSettings } from '@/lib/stores';
import { Heatmap } from '../heatmap';
import { lazyScreen } from '@/ui';
import { activeStories, recentStories, summaryLine, totalWords } from './dashboard-figures';
import { RecentStories } from './RecentStories';
import { RestoreButton } from './RestoreButton';
import { StatCards } from './StatCards';
import { useWritingFigures } from './use-writing-figures';

const SettingsPanel = lazyScreen(() => import('../settings').then((m) => m.SettingsPanel));

/** The library view's main area: totals, writing figures, the history and the recent stories. */
export function Dashboard({ onStorySelect }: { onStorySelect: (id: string) => void }) {
  const stories = useLibrary((s) => s.stories);
  const figures = useLibrary((s) => s.figures);
  const goal = useSettings((s) => s.daily_word_goal);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const loadFailure = useLibraryLoadFailure();

  const active = useMemo(() => activeStories(stories), [stories]);
  const total = useMemo(() => totalWords(stories, figures), [stories, figures]);
  const recent = useMemo(() => recentStories(stories), [stories]);
  const wordsOf = useMemo(() => {
    const byStory = figuresByStory(figures);
    return (id: string) => byStory.get(id)?.words ?? 0;
  }, [figures]);

  // The library's figures and history count every story's sessions; they are asked for again
  // when a story is added, removed or changed (writing changes its story).
  const refreshKey = useMemo(() => `${stories.length}|${stories.reduce((t, s) => (s.updated_at > t ? s.updated_at : t), '')}`, [stories]);
  const { streak, today } = useWritingFigures(null, refreshKey);

  return (
    <main className="h-full flex-1 overflow-y-auto bg-gray-50 p-8 dark:bg-gray-900" data-testid="dashboard">
      <div className="mx-auto max-w-3xl">
        <div className="flex items-center justify-between">
          <h2 className="font-serif text-2xl font-bold text-gray-900 dark:text-gray-50">Your Library</h2>
          <button
            type="button"
            title="Settings"
            aria-label="Settings"
            onClick={() => setSettingsOpen(true)}
            className="rounded-lg p-2 text-gray-400 transition-colors hover:bg-gray-200/70 hover:text-gray-700 dark:text-gray-500 dark:hover:bg-gray-800 dark:hover:text-gray-200"
            data-testid="open-settings"
          >
            <Settings size={19} />
          </button>
        </div>
        <p className="mt-1 text-sm text-gray-500 dark:text-gray-400" data-testid="library-summary">
          {loadFailure ? 'Your library could not be read.' : summaryLine(active.length, total)}
        </p>

        {total > 0 && (
          <>
            <div className="mt-6">
              <StatCards total={total} streak={streak} today={today} goal={goal} />
            </div>
            <Heatmap className="mt-4" storyId={null} refreshKey={refreshKey} />
          </>
        )}

        {loadFailure ? (
          <p className="mt-16 text-center text-sm text-gray-600 dark:text-gray-300" data-testid="dashboard-load-failure">
            Your stories could not be read. The library column says why.
          </p>
        ) : active.length > 0 ? (
          <div className="mt-8">
            <h3 className="mb-3 text-xs font-semibold uppercase tracking-wider text-gray-500 dark:text-gray-400">
              Recent Stories
            </h3>
            <RecentStories stories={recent} wordsOf={wordsOf} onOpen={onStorySelect} />
          </div>
        ) : (
          <div className="mt-16 flex flex-col items-center text-center" data-testid="dashboard-empty">
            <BookOpen size={64} strokeWidth={1} className="text-gray-300 dark:text-gray-700" />
            <p className="mt-4 font-serif text-lg font-semibold text-gray-700 dark:text-gray-300">No stories yet</p>
            <p className="mt-1 text-sm text-gray-500 dark:text-gray-400">
              Click <strong className="font-semibold text-gray-700 dark:text-gray-200">New</strong> in the sidebar to start your
              first story.
            </p>
          </div>
        )}

        <div className="mt-10 flex justify-center">
          <RestoreButton />
        </div>
      </div>
      {settingsOpen && <SettingsPanel open onClose={() => setSettingsOpen(false)} />}
    </main>
  );
}
