import type { ExportChapter } from '@/lib/bridge';
import type { Story } from '@/lib/records';
import { Button } from '@/ui';
import { chooseAllChapters, chooseNoChapters, setChapterChosen, useLeftOutChapters } from './chapter-choice';
import { chapterCountText } from './export-chapters';

/**
 * The story's chapters in export order, each with a check box: what the story exports hold. The
 * numbers are those the command line's --chapters takes. The backup ignores the choice.
 */
export function ChaptersTab({ story, chapters }: { story: Story | null; chapters: ExportChapter[] | null }) {
  const leftOut = useLeftOutChapters(story?.id ?? null);
  if (!story) return <Note>Open a story to choose its chapters.</Note>;
  if (!chapters) return <Note>Reading the chapters…</Note>;
  if (!chapters.length) return <Note>This story has no chapters yet.</Note>;
  const chosen = chapters.filter((c) => !leftOut.has(c.id)).length;
  return (
    <div data-testid="export-chapters">
      <div className="mb-2 flex items-center gap-2">
        <span className="flex-1 text-sm text-gray-700 dark:text-gray-200" data-testid="export-chapter-count" aria-live="polite">
          {chapterCountText(chosen, chapters.length)}
        </span>
        <Button variant="ghost" size="sm" disabled={chosen === chapters.length} onClick={() => chooseAllChapters(story.id)}>
          All
        </Button>
        <Button variant="ghost" size="sm" disabled={chosen === 0} onClick={() => chooseNoChapters(story.id, chapters)}>
          None
        </Button>
      </div>
      <ul className="-mr-2 max-h-[320px] overflow-y-auto pr-2" aria-label="Chapters to export">
        {chapters.map((chapter, i) => {
          const partStarts = chapter.partTitle && chapter.partTitle !== chapters[i - 1]?.partTitle;
          const id = `export-chapter-${chapter.id}`;
          return (
            <li key={chapter.id}>
              {partStarts && (
                <div className="pb-1 pt-2 text-xs font-semibold uppercase tracking-wider text-gray-400 dark:text-gray-500">
                  {chapter.partTitle}
                </div>
              )}
              <label htmlFor={id} className="flex cursor-pointer items-center gap-3 rounded-md px-1 py-1.5 hover:bg-gray-50 dark:hover:bg-gray-700/50">
                <input
                  id={id}
                  type="checkbox"
                  checked={!leftOut.has(chapter.id)}
                  onChange={(event) => setChapterChosen(story.id, chapter.id, event.target.checked)}
                  className="h-4 w-4 shrink-0 cursor-pointer accent-indigo-600 dark:accent-indigo-400"
                />
                <span className="w-6 shrink-0 text-right text-xs tabular-nums text-gray-500 dark:text-gray-400">{i + 1}</span>
                <span className="min-w-0 flex-1 truncate text-sm text-gray-800 dark:text-gray-100">{chapter.title || 'Untitled chapter'}</span>
              </label>
            </li>
          );
        })}
      </ul>
      <p className="mt-2 border-t border-gray-100 pt-2 text-xs text-gray-500 dark:border-gray-700 dark:text-gray-400">
        The choice holds for this story until Velnor closes. The full backup always holds every chapter.
      </p>
    </div>
  );
}

function Note({ children }: { children: React.ReactNode }) {
  return <p className="py-6 text-center text-sm text-gray-500 dark:text-gray-400">{children}</p>;
}
