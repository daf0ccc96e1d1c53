import type { Story } from '@/lib/records';

export interface StoryListFilter {
  showArchived: boolean;
  search: string;
}

/**
 * The sidebar's stories in the library's order: no deleted ones, archived ones only while the
 * toggle is on (then together with the rest), and only titles holding the search text in any case.
 */
export function visibleStories(stories: Story[], { showArchived, search }: StoryListFilter): Story[] {
  const needle = search.toLowerCase();
  return stories.filter(
    (s) => !s.deleted_at && (showArchived || !s.archived) && (!needle || s.title.toLowerCase().includes(needle)),
  );
}

/** What the sidebar says when no story is left to list. */
export function emptyListText({ showArchived, search }: StoryListFilter): string {
  if (search) return 'No stories match your search.';
  if (showArchived) return 'No archived stories.';
  return 'No stories yet. Create your first story!';
}
