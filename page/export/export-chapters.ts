// The chapters of the story being exported, read from the core each time the dialog opens for it:
// the library's mirror holds only the open story's chapters, and the dialog can be opened from the
// card of a story that was never opened.
import { useEffect, useState } from 'react';
import { call, type ExportChapter } from '@/lib/bridge';

/** The story's chapters in export order, or null until they have been read. */
export function useExportChapters(storyId: string | null, open: boolean): ExportChapter[] | null {
  const [read, setRead] = useState<{ storyId: string; chapters: ExportChapter[] } | null>(null);
  useEffect(() => {
    if (!open || !storyId) return;
    let current = true;
    call('export.chapters', { storyId }).then(
      (chapters) => current && setRead({ storyId, chapters }),
      (error: Error) => console.error('[export] chapters not read:', error.message),
    );
    return () => {
      current = false;
    };
  }, [storyId, open]);
  return read && read.storyId === storyId ? read.chapters : null;
}

/** "3 of 12 chapters", "1 of 1 chapter". */
export function chapterCountText(chosen: number, total: number): string {
  return `${chosen} of ${total} ${total === 1 ? 'chapter' : 'chapters'}`;
}
