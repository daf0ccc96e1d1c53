import { Archive, BookOpen, Plus, Search } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { figuresByStory, library, setLibraryLoadFailure, useLibrary, useLibraryLoadFailure } from '@/lib/stores';
import { startupMark } from '@/lib/startup-marks';
import { Button, cx } from '@/ui';
import { ImportButton } from './ImportButton';
import { StoryCard } from './StoryCard';
import { StoryDialog } from './StoryDialog';
import { emptyListText, visibleStories } from './story-list';

/** The library's left column: the stories, their search, the archived toggle, "Import…" and "New". */
export function LibrarySidebar({ onStorySelect, footer }: { onStorySelect: (id: string) => void; footer?: ReactNode }) {
  const stories = useLibrary((s) => s.stories);
  const figures = useLibrary((s) => s.figures);
  const [showArchived, setShowArchived] = useState(false);
  const [search, setSearch] = useState('');
  const [creating, setCreating] = useState(false);
  const loadFailure = useLibraryLoadFailure();
  const [loaded, setLoaded] = useState(false);

  // Each time the library is shown, the core reads every story again and sends their figures.
  useEffect(() => {
    library
      .loadStories()
      .then(() => {
        setLibraryLoadFailure(null);
        startupMark('library-loaded');
      })
      .catch((error: Error) => {
        console.error('[library]', error.message);
        setLibraryLoadFailure(error.message);
      })
      .finally(() => setLoaded(true));
  }, []);

  // The frame that shows the loaded stories (or the empty library's text, or why it could not
  // be read): what the writer waits for at start.
  useEffect(() => {
    if (!loaded) return;
    requestAnimationFrame(() => startupMark('stories-painted'));
  }, [loaded]);

  const figuresOf = figuresByStory(figures);

  const filter = { showArchived, search };
  const listed = visibleStories(stories, filter);

  return (
    <aside
      className="flex h-full w-[320px] shrink-0 flex-col border-r border-gray-200 bg-gray-50 dark:border-gray-800 dark:bg-gray-950"
      data-testid="library-sidebar"
    >
      <div className="flex items-center gap-2 px-4 pb-3 pt-4">
        <BookOpen size={18} className="text-indigo-600 dark:text-indigo-400" />
        <h1 className="flex-1 text-base font-semibold text-gray-900 dark:text-gray-100">Library</h1>
        <button
          type="button"
          title={showArchived ? 'Hide archived stories' : 'Show archived stories'}
          aria-label={showArchived ? 'Hide archived stories' : 'Show archived stories'}
          aria-pressed={showArchived}
          onClick={() => setShowArchived((v) => !v)}
          className={cx(
            'rounded-md p-1.5 transition-colors',
            showArchived
              ? 'bg-indigo-100 text-indigo-600 dark:bg-indigo-500/20 dark:text-indigo-300'
              : 'text-gray-400 hover:bg-gray-200/70 hover:text-gray-700 dark:text-gray-500 dark:hover:bg-gray-800 dark:hover:text-gray-200',
          )}
          data-testid="archived-toggle"
        >
          <Archive size={16} />
        </button>
        <ImportButton onImported={onStorySelect} />
        <Button variant="primary" size="sm" onClick={() => setCreating(true)} data-testid="new-story">
          <Plus size={14} strokeWidth={2.5} />
          New
        </Button>
      </div>
      <div className="px-4 pb-3">
        <div className="relative">
          <Search size={14} className="pointer-events-none absolute left-2.5 top-1/2 -translate-y-1/2 text-gray-400" />
          <input
            type="search"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            placeholder="Search stories…"
            className={cx(
              'w-full rounded-lg border border-gray-200 bg-white py-1.5 pl-8 pr-2.5 text-xs text-gray-900 placeholder:text-gray-400',
              'focus:border-indigo-500 focus:outline-none focus:ring-2 focus:ring-indigo-500/30',
              'dark:border-gray-800 dark:bg-gray-900 dark:text-gray-100 dark:placeholder:text-gray-500 dark:focus:border-indigo-400',
            )}
            data-testid="story-search"
          />
        </div>
      </div>
      <div className="flex-1 overflow-y-auto px-4 pb-4" data-testid="story-list">
        {loadFailure ? (
          <LoadFailure message={loadFailure} />
        ) : listed.length === 0 ? (
          <div className="flex h-full items-center justify-center px-6 pb-16 text-center text-sm text-gray-400 dark:text-gray-500">
            <p data-testid="story-list-empty">{emptyListText(filter)}</p>
          </div>
        ) : (
          <div className="space-y-2.5">
            {listed.map((story) => (
              <StoryCard key={story.id} story={story} words={figuresOf.get(story.id)?.words ?? 0} onOpen={onStorySelect} />
            ))}
          </div>
        )}
      </div>
      {footer && <div className="border-t border-gray-200 dark:border-gray-800">{footer}</div>}
      <StoryDialog open={creating} onClose={() => setCreating(false)} />
    </aside>
  );
}

/** Shown instead of the stories when the library could not be read. */
export function LoadFailure({ message }: { message: string }) {
  return (
    <div
      role="alert"
      className="rounded-lg border border-red-200 bg-red-50 px-3 py-3 text-sm text-red-800 dark:border-red-900 dark:bg-red-950 dark:text-red-200"
      data-testid="library-load-failure"
    >
      <p className="font-semibold">Velnor could not read your library</p>
      <p className="mt-1">{message}</p>
      <p className="mt-2 text-xs">
        Nothing was changed or deleted. Close Velnor and check the data folder, or restore a backup.
      </p>
    </div>
  );
}
