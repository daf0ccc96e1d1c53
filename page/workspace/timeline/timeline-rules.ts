// The timeline's scenes: the story's live scenes with a marker, narrowed by the filters, in
// marker order (Day 2 before Day 10); equal markers keep store order.
import { compareLabels } from '@/lib/natural-order';
import type { Scene } from '@/lib/records';

export interface TimelineFilters {
  characterId: string | null;
  locationId: string | null;
}

export function markedScenes(scenes: Scene[], storyId: string): Scene[] {
  return scenes.filter((s) => s.story_id === storyId && !s.deleted_at && s.timeline_date);
}

export function timelineScenes(marked: Scene[], filters: TimelineFilters): Scene[] {
  return marked
    .filter(
      (s) =>
        (!filters.characterId || s.pov_character_id === filters.characterId) &&
        (!filters.locationId || s.location_id === filters.locationId),
    )
    .sort((a, b) => compareLabels(a.timeline_date!, b.timeline_date!));
}
