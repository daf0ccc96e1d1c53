// The cross-reference panel's list: the story's scenes with a chosen POV character or location,
// by chapter title in the order the timeline uses (Chapter 2 before Chapter 10), and their summary
// line.
import { compareLabels } from '@/lib/natural-order';
import type { Chapter, Scene } from '@/lib/records';
import { formatNumber } from '@/ui';

export type CrossRefMode = 'character' | 'location';

export function crossRefScenes(
  scenes: Scene[],
  chapters: Chapter[],
  storyId: string,
  mode: CrossRefMode,
  recordId: string,
): Array<{ scene: Scene; chapterTitle: string }> {
  const titles = new Map(chapters.map((c) => [c.id, c.title]));
  const key = mode === 'character' ? 'pov_character_id' : 'location_id';
  // Array.prototype.sort is stable: scenes of one chapter keep the store's order.
  return scenes
    .filter((s) => s.story_id === storyId && !s.deleted_at && s[key] === recordId)
    .map((scene) => ({ scene, chapterTitle: titles.get(scene.chapter_id) ?? '' }))
    .sort((a, b) => compareLabels(a.chapterTitle, b.chapterTitle));
}

/** "2 scenes · 1,250 words". */
export function crossRefSummary(scenes: Scene[]): string {
  const words = scenes.reduce((sum, s) => sum + (s.word_count ?? 0), 0);
  return `${scenes.length}${scenes.length === 1 ? ' scene' : ' scenes'} · ${formatNumber(words)} words`;
}
