import { describe, expect, it } from 'vitest';
import type { Scene } from '@/lib/records';
import { markedScenes, timelineScenes } from './timeline-rules';

function scene(id: string, fields: Partial<Scene> = {}): Scene {
  return { id, story_id: 'S', chapter_id: 'C1', title: id, deleted_at: null, word_count: 0, timeline_date: null, ...fields } as Scene;
}

const none = { characterId: null, locationId: null };

describe('the timeline', () => {
  it('orders markers with their numbers as numbers, so Day 2 and day 3 come before Day 10', () => {
    const marked = markedScenes([scene('c', { timeline_date: 'day 3' }), scene('a', { timeline_date: 'Day 10' }), scene('b', { timeline_date: 'Day 2' })], 'S');
    expect(timelineScenes(marked, none).map((s) => s.timeline_date)).toEqual(['Day 2', 'day 3', 'Day 10']);
  });

  it('leaves out scenes without a marker, deleted or of other stories, and keeps store order for equal markers', () => {
    const all = [
      scene('x', { timeline_date: '' }),
      scene('y', { timeline_date: 'Dawn', deleted_at: '2024-01-01T00:00:00.000Z' }),
      scene('z', { timeline_date: 'Dawn', story_id: 'T' }),
      scene('b', { timeline_date: 'Dawn' }),
      scene('a', { timeline_date: 'Dawn' }),
    ];
    expect(timelineScenes(markedScenes(all, 'S'), none).map((s) => s.id)).toEqual(['b', 'a']);
  });

  it('narrows to one character and one location; a character with no marked scene shows none', () => {
    const marked = markedScenes(
      [
        scene('a', { timeline_date: '1', pov_character_id: 'ada', location_id: 'port' }),
        scene('b', { timeline_date: '2', pov_character_id: 'ada', location_id: 'hill' }),
        scene('c', { timeline_date: '3', pov_character_id: 'bo', location_id: 'port' }),
      ],
      'S',
    );
    expect(timelineScenes(marked, { characterId: 'ada', locationId: null }).map((s) => s.id)).toEqual(['a', 'b']);
    expect(timelineScenes(marked, { characterId: 'ada', locationId: 'port' }).map((s) => s.id)).toEqual(['a']);
    expect(timelineScenes(marked, { characterId: 'cy', locationId: null })).toEqual([]);
  });
});
