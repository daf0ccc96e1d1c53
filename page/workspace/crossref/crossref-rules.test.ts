import { describe, expect, it } from 'vitest';
import type { Chapter, Scene } from '@/lib/records';
import { crossRefScenes, crossRefSummary } from './crossref-rules';

function scene(id: string, fields: Partial<Scene> = {}): Scene {
  return { id, story_id: 'S', chapter_id: 'C1', title: id, deleted_at: null, word_count: 0, ...fields } as Scene;
}

describe('the cross-reference', () => {
  const chapters = [
    { id: 'C2', title: 'Chapter 2' },
    { id: 'C10', title: 'Chapter 10' },
  ] as Chapter[];

  it('lists the scenes of a character by chapter title with numbers as numbers, then in store order', () => {
    const scenes = [
      scene('two-a', { chapter_id: 'C2', pov_character_id: 'ada' }),
      scene('ten-b', { chapter_id: 'C10', pov_character_id: 'ada' }),
      scene('ten-a', { chapter_id: 'C10', pov_character_id: 'ada' }),
      scene('other', { chapter_id: 'C2', pov_character_id: 'bo' }),
      scene('lost', { chapter_id: 'gone', pov_character_id: 'ada' }),
    ];
    const listed = crossRefScenes(scenes, chapters, 'S', 'character', 'ada');
    expect(listed.map((r) => r.scene.id)).toEqual(['lost', 'two-a', 'ten-b', 'ten-a']);
    expect(listed[0].chapterTitle).toBe('');
    expect(crossRefScenes(scenes, chapters, 'S', 'location', 'ada')).toEqual([]);
  });

  it('sums the words with digit grouping', () => {
    expect(crossRefSummary([scene('a', { word_count: 1000 }), scene('b', { word_count: 250 })])).toBe('2 scenes · 1,250 words');
    expect(crossRefSummary([scene('a', { word_count: 12 })])).toBe('1 scene · 12 words');
  });
});
