import { Archive, ArchiveArrowUp, BookOpen, Download, Ellipsis, Pencil, Trash, Upload } from 'lucide-react';
import { memo, useRef, useState } from 'react';
import { openExportDialog } from '@/export/dialog-state';
import type { Story } from '@/lib/records';
import { quotaText } from '@/lib/targets/quota-text';
import { useQuota } from '@/lib/targets/use-quota';
import { library } from '@/lib/stores';
import { Badge, confirmThen, cx, formatNumber, formatWordCount, Menu, MenuItem, ProgressBar, reportFailure } from '@/ui';
import { CoverDialog } from './CoverDialog';
import { StoryDialog } from './StoryDialog';
import { storyStatus } from './story-status';
import { useStatusCounts } from './status-counts';
import { statusChoices } from '@/lib/scene-status';
import { SceneStatusDot } from '@/lib/SceneStatusDot';

/** One story in the library sidebar; a click that is not on one of its controls opens it. */
// Memoized: a pull changes the library many times while most cards stay as they are.
export const StoryCard = memo(function StoryCard({ story, words, onOpen }: { story: Story; words: number; onOpen: (id: string) => void }) {
  const [menuOpen, setMenuOpen] = useState(false);
  const [editing, setEditing] = useState(false);
  const [coverOpen, setCoverOpen] = useState(false);
  const menuButton = useRef<HTMLButtonElement>(null);
  const status = storyStatus(story.status);
  const target = story.target_words ?? 0;
  const quota = useQuota(story, words);
  const said = quota && quotaText(quota);

  const choose = (action: () => void) => () => {
    setMenuOpen(false);
    action();
  };

  return (
    <>
      {/* A click anywhere on the card opens the story; for the keyboard and screen readers the
          title is the button, so the card's own controls are not nested in another control. */}
      <div
        data-testid="story-card"
        data-story-id={story.id}
        onClick={() => onOpen(story.id)}
        className={cx(
          'group relative cursor-pointer rounded-xl border border-gray-200 bg-white p-4 transition-all duration-150',
          'hover:border-indigo-300 hover:shadow-md hover:shadow-indigo-500/10',
          'dark:border-gray-700/70 dark:bg-gray-800 dark:hover:border-indigo-500/60 dark:hover:shadow-black/30',
          story.archived && 'opacity-75',
        )}
      >
        <div className="flex items-start gap-3">
          <button
            type="button"
            title="View / change cover image"
            aria-label="View / change cover image"
            onClick={(event) => {
              event.stopPropagation();
              setCoverOpen(true);
            }}
            className="group/cover relative h-14 w-10 shrink-0 overflow-hidden rounded-[5px] shadow-sm ring-1 ring-black/5 dark:ring-white/10"
            data-testid="cover-thumbnail"
          >
            {story.cover_image ? (
              <img src={story.cover_image} alt="" className="h-full w-full object-cover" />
            ) : (
              <span className="cover-placeholder flex h-full w-full items-center justify-center bg-gradient-to-br from-indigo-50 to-indigo-100 text-indigo-400 dark:from-indigo-950 dark:to-indigo-900/60 dark:text-indigo-300">
                <BookOpen size={16} strokeWidth={1.75} />
              </span>
            )}
            <span className="absolute inset-0 flex items-center justify-center bg-black/50 text-white opacity-0 transition-opacity group-hover/cover:opacity-100">
              <Upload size={14} />
            </span>
          </button>
          <div className="min-w-0 flex-1 pt-0.5">
            <h2 className="truncate pr-6 text-sm font-semibold text-gray-900 dark:text-gray-100" data-testid="story-title">
              <button
                type="button"
                className="story-open max-w-full truncate text-left outline-none after:pointer-events-none after:absolute after:inset-0 after:rounded-xl focus-visible:after:ring-2 focus-visible:after:ring-indigo-500"
                title={story.title}
                data-testid="story-open"
              >
                {story.title}
              </button>
            </h2>
            {story.genre && <p className="mt-0.5 truncate text-xs text-gray-500 dark:text-gray-400">{story.genre}</p>}
          </div>
          <button
            ref={menuButton}
            type="button"
            title="Story actions"
            aria-label="Story actions"
            aria-haspopup="menu"
            aria-expanded={menuOpen}
            onClick={(event) => {
              event.stopPropagation();
              setMenuOpen((o) => !o);
            }}
            className={cx(
              'absolute right-2.5 top-2.5 z-10 rounded-md p-1 text-gray-400 transition-opacity hover:bg-gray-100 hover:text-gray-700 dark:hover:bg-gray-700 dark:hover:text-gray-200',
              menuOpen ? 'opacity-100' : 'opacity-0 focus-visible:opacity-100 group-hover:opacity-100',
            )}
            data-testid="story-menu-button"
          >
            <Ellipsis size={16} />
          </button>
          <Menu open={menuOpen} onClose={() => setMenuOpen(false)} ignore={menuButton} className="right-2.5 top-10 w-44">
            <MenuItem icon={<Pencil size={14} />} onClick={choose(() => setEditing(true))}>
              Edit
            </MenuItem>
            <MenuItem
              icon={<Download size={14} />}
              onClick={choose(() => {
                library.setActiveStory(story.id).catch(reportFailure('Opening the story'));
                openExportDialog(story.id);
              })}
            >
              Export…
            </MenuItem>
            <MenuItem
              icon={story.archived ? <ArchiveArrowUp size={14} /> : <Archive size={14} />}
              onClick={choose(() => library
                  .archiveStory(story.id, !story.archived)
                  .catch(reportFailure(story.archived ? 'Unarchiving the story' : 'Archiving the story')))}
            >
              {story.archived ? 'Unarchive' : 'Archive'}
            </MenuItem>
            <div className="my-1 border-t border-gray-100 dark:border-gray-700" />
            <MenuItem
              danger
              icon={<Trash size={14} />}
              onClick={choose(() =>
                confirmThen(`Delete "${story.title}"? This cannot be undone.`, () => library.deleteStory(story.id)).catch(
                  () => undefined,
                ),
              )}
            >
              Delete
            </MenuItem>
          </Menu>
        </div>
        {story.synopsis && (
          <p className="mt-2.5 line-clamp-2 text-xs leading-relaxed text-gray-500 dark:text-gray-400">{story.synopsis}</p>
        )}
        <div className="mt-3 flex items-center justify-between gap-2">
          <Badge variant={status.badge}>{status.label}</Badge>
          <span className="text-xs tabular-nums text-gray-500 dark:text-gray-400" data-testid="story-words">
            {formatWordCount(words)} words
          </span>
        </div>
        <SceneCounts story={story} />
        {target > 0 && <ProgressBar
            className="mt-3"
            name={`Words: ${formatNumber(words)} of ${formatNumber(target)}`}
            value={words}
            max={target}
            showPercent
          />}
        {said && (
          <p
            data-testid="story-quota"
            className={cx(
              'mt-2 flex items-center justify-between gap-2 text-xs',
              said.tone === 'good' && 'velnor-good text-green-700 dark:text-green-400',
              said.tone === 'warn' && 'velnor-warn text-orange-700 dark:text-orange-400',
              said.tone === 'plain' && 'velnor-status text-gray-600 dark:text-gray-300',
            )}
          >
            <span className="min-w-0">{said.text}</span>
            {quota.state === 'past_deadline' && (
              <button
                type="button"
                data-testid="move-deadline"
                onClick={(event) => {
                  event.stopPropagation();
                  setEditing(true);
                }}
                className="shrink-0 rounded-md px-1.5 py-0.5 font-medium underline underline-offset-2 hover:bg-orange-50 dark:hover:bg-orange-500/10"
              >
                Move it
              </button>
            )}
          </p>
        )}
      </div>
      <StoryDialog open={editing} onClose={() => setEditing(false)} story={story} />
      <CoverDialog story={story} open={coverOpen} onClose={() => setCoverOpen(false)} />
    </>
  );
});

// The story's scenes per status, the empty statuses left out.
function SceneCounts({ story }: { story: Story }) {
  const counts = useStatusCounts(story.id);
  const shown = counts ? statusChoices(story).filter((s) => (counts[s.id] ?? 0) > 0) : [];
  if (shown.length === 0) return null;
  return (
    <ul className="mt-2 flex flex-wrap gap-x-3 gap-y-1 text-[11px] text-gray-600 dark:text-gray-300" aria-label="Scenes by status" data-testid="story-status-counts">
      {shown.map((s) => (
        <li key={s.id} className="flex items-center gap-1" data-status={s.id}>
          <SceneStatusDot status={s} decorative />
          {s.name} {counts![s.id]}
        </li>
      ))}
    </ul>
  );
}
