// The library dashboard's figures, from the library as loaded.
import type { Story, StoryFigures } from '@/lib/records';
import { figuresByStory } from '@/lib/stores';
import { formatWordCount } from '@/ui';

/** Live stories that are not archived. */
export function activeStories(stories: Story[]): Story[] {
  return stories.filter((s) => !s.deleted_at && !s.archived);
}

/**
 * Words written across the library: the core's figure of every live loaded story (archived ones
 * too). A story deleted since the last load no longer counts.
 */
export function totalWords(stories: Story[], figures: StoryFigures[]): number {
  const byStory = figuresByStory(figures);
  let total = 0;
  for (const id of new Set(stories.filter((s) => !s.deleted_at).map((s) => s.id))) total += byStory.get(id)?.words ?? 0;
  return total;
}

/** The three live, unarchived stories updated last, latest first. */
export function recentStories(stories: Story[], count = 3): Story[] {
  return [...activeStories(stories)]
    .sort((a, b) => (a.updated_at < b.updated_at ? 1 : a.updated_at > b.updated_at ? -1 : 0))
    .slice(0, count);
}

/** "3 stories · 12.5k words written", or the invitation when there is nothing yet. */
export function summaryLine(storyCount: number, words: number): string {
  if (storyCount === 0) return 'No stories yet. Create your first one.';
  return `${storyCount} ${storyCount === 1 ? 'story' : 'stories'} · ${formatWordCount(words)} words written`;
}

/** "1 day", "3 days", "0 days". */
export function streakText(days: number): string {
  return `${days} day${days === 1 ? '' : 's'}`;
}

/** Percent of the goal reached, rounded and not capped. */
export function goalPercent(words: number, target: number): number {
  return Math.round((words / target) * 100);
}
