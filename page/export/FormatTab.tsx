import type { ExportChapter } from '@/lib/bridge';
import type { Story } from '@/lib/records';
import { Button, cx } from '@/ui';
import { chosenChapterIds, useLeftOutChapters } from './chapter-choice';
import { startExport, useExportDialog } from './dialog-state';
import { chapterCountText } from './export-chapters';
import { exportFormats, type ExportFormat } from './formats';

/**
 * One row per format; story formats wait for an open story, the backup never does. With no
 * chapter chosen the story formats are disabled: an export without chapters is never what the
 * writer meant.
 */
export function FormatTab({
  story,
  chapters,
  onChooseChapters,
}: {
  story: Story | null;
  chapters: ExportChapter[] | null;
  onChooseChapters: () => void;
}) {
  const { running } = useExportDialog();
  const leftOut = useLeftOutChapters(story?.id ?? null);
  const chosen = chapters ? chapters.filter((c) => !leftOut.has(c.id)).length : 0;
  const noneChosen = !!chapters?.length && chosen === 0;
  return (
    <div className="space-y-2" data-testid="export-formats">
      {story && chapters && chapters.length > 0 && (
        <div className="flex items-center gap-2 pb-1 text-xs" data-testid="export-chapter-summary">
          <span className={cx('flex-1', noneChosen ? 'text-red-600 dark:text-red-400' : 'text-gray-600 dark:text-gray-300')}>
            {noneChosen ? 'No chapters chosen: choose at least one to export the story.' : `Exporting ${chapterCountText(chosen, chapters.length)}`}
          </span>
          <button
            type="button"
            onClick={onChooseChapters}
            className="rounded font-medium text-indigo-600 hover:underline focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-indigo-500 dark:text-indigo-400"
          >
            Choose chapters
          </button>
        </div>
      )}
      {exportFormats.map((format) => (
        <FormatRow
          key={format.id}
          format={format}
          running={running.includes(format.id)}
          disabled={format.needsStory && (!story || noneChosen)}
          onExport={() => void startExport(format, story, { chapterIds: chapters ? chosenChapterIds(chapters, leftOut) : undefined })}
        />
      ))}
      {!story && (
        <p className="pt-2 text-center text-xs text-gray-400 dark:text-gray-500" data-testid="export-needs-story">
          Open a story to enable story exports.
        </p>
      )}
    </div>
  );
}

function FormatRow({
  format,
  running,
  disabled,
  onExport,
}: {
  format: ExportFormat;
  running: boolean;
  disabled: boolean;
  onExport: () => void;
}) {
  const Icon = format.icon;
  return (
    <div
      className="flex items-center gap-3 rounded-lg border border-gray-200 p-3 dark:border-gray-700"
      data-testid={`export-row-${format.id}`}
    >
      <Icon size={18} className="shrink-0 text-indigo-600 dark:text-indigo-400" aria-hidden="true" />
      <div className="min-w-0 flex-1">
        <div className="text-sm font-medium text-gray-900 dark:text-gray-100">{format.label}</div>
        <div className="text-xs text-gray-500 dark:text-gray-400">{format.description}</div>
      </div>
      <Button
        variant="ghost"
        size="sm"
        loading={running}
        disabled={disabled}
        onClick={onExport}
        aria-label={`Export ${format.label}`}
      >
        Export
      </Button>
    </div>
  );
}
