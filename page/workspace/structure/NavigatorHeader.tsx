import { Download, FilePlus, LayoutGrid, Layers, Search } from 'lucide-react';
import { useState } from 'react';
import { openExportDialog } from '@/export/dialog-state';
import type { Story } from '@/lib/records';
import { IconButton } from '@/ui';
import { StoryDialog } from '../library';
import { createChapter, createPart } from './structure-actions';

/** The story's title (opening its details) and the navigator's buttons. */
export function NavigatorHeader({
  story,
  onSearch,
  onOpenCorkboard,
}: {
  story: Story;
  onSearch?: () => void;
  onOpenCorkboard?: () => void;
}) {
  const [editing, setEditing] = useState(false);
  return (
    <div className="flex items-center gap-2 border-b border-gray-200 p-3 dark:border-gray-800">
      <button
        type="button"
        title="Edit story details"
        onClick={() => setEditing(true)}
        className="group min-w-0 flex-1 text-left"
        data-testid="navigator-story"
      >
        {/* A long title is cut short; the whole of it shows on hover and is what is read out. */}
        <div
          className="truncate text-sm font-bold text-gray-900 transition-colors group-hover:text-indigo-600 dark:text-gray-100 dark:group-hover:text-indigo-400"
          title={story.title}
          data-testid="navigator-story-title"
        >
          {story.title}
        </div>
        {story.genre && <div className="truncate text-xs text-gray-500 dark:text-gray-400">{story.genre}</div>}
      </button>
      <div className="flex shrink-0 items-center gap-0.5">
        <IconButton tooltip="New chapter" onClick={() => createChapter(story.id, null)}>
          <FilePlus size={15} />
        </IconButton>
        <IconButton tooltip="New part" onClick={() => createPart(story.id)}>
          <Layers size={15} />
        </IconButton>
        {onOpenCorkboard && (
          <IconButton tooltip="Corkboard view" onClick={onOpenCorkboard}>
            <LayoutGrid size={15} />
          </IconButton>
        )}
        <IconButton tooltip="Export story" onClick={() => openExportDialog(story.id)}>
          <Download size={15} />
        </IconButton>
        {onSearch && (
          <IconButton tooltip="Search all scenes (Ctrl+Shift+F)" onClick={onSearch}>
            <Search size={15} />
          </IconButton>
        )}
      </div>
      <StoryDialog open={editing} onClose={() => setEditing(false)} story={story} />
    </div>
  );
}
