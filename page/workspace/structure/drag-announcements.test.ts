import { describe, expect, it } from 'vitest';
import type { Chapter, Part, Scene } from '@/lib/records';
import { dragAnnouncements, describeItem, type DragItemRef } from './drag-announcements';
import { buildTree } from './structure-tree';

const sync = { created_at: '', updated_at: '', deleted_at: null, sync_status: null, server_updated_at: null };
const tree = buildTree(
  {
    parts: [{ id: 'p1', story_id: 'S', title: 'Act One', position: 0, ...sync } as Part],
    chapters: [
      { id: 'c1', story_id: 'S', part_id: null, title: 'Fog', position: 0, ...sync } as Chapter,
      { id: 'c2', story_id: 'S', part_id: null, title: 'Harbour', position: 1, ...sync } as Chapter,
    ],
    scenes: [
      { id: 's1', story_id: 'S', chapter_id: 'c1', title: 'Ladder', position: 0, ...sync } as Scene,
      { id: 's2', story_id: 'S', chapter_id: 'c1', title: '', position: 1, ...sync } as Scene,
    ],
  },
  'S',
);

describe('what a screen reader hears while dragging', () => {
  it.each<[DragItemRef, string]>([
    [{ kind: 'scene', id: 's1' }, 'scene "Ladder" (1 of 2 in chapter "Fog")'],
    [{ kind: 'scene', id: 's2' }, 'scene "Untitled Scene" (2 of 2 in chapter "Fog")'],
    [{ kind: 'chapter', id: 'c2' }, 'chapter "Harbour" (2 of 2)'],
    [{ kind: 'chapter-area', id: 'c2' }, 'the empty chapter "Harbour"'],
    [{ kind: 'part-area', id: 'p1' }, 'the empty part "Act One"'],
  ])('names %j by title and place', (item, text) => {
    expect(describeItem(tree, item)).toBe(text);
  });

  it('announces each step by name, never by id', () => {
    const say = dragAnnouncements(() => tree, {
      active: (data) => (data?.drag as DragItemRef) ?? null,
      over: (data) => (data?.target as DragItemRef) ?? null,
    });
    const item = (id: string, data: object) => ({ id, data: { current: data } }) as never;
    const active = item('s1', { drag: { kind: 'scene', id: 's1' } });
    const onto = item('row-c2', { target: { kind: 'chapter', id: 'c2' } });
    const itself = item('s1', { target: { kind: 'scene', id: 's1' } });
    const heard = [
      say.onDragStart({ active }),
      say.onDragOver({ active, over: onto }),
      say.onDragEnd({ active, over: onto }),
      say.onDragEnd({ active, over: itself }),
      say.onDragCancel({ active, over: null }),
    ];
    expect(heard).toEqual([
      'Picked up scene "Ladder" (1 of 2 in chapter "Fog").',
      'Scene "Ladder" is over chapter "Harbour" (2 of 2).',
      'Scene "Ladder" was dropped onto chapter "Harbour" (2 of 2).',
      'Scene "Ladder" was put down where it was; nothing moved.',
      'Moving scene "Ladder" (1 of 2 in chapter "Fog") was cancelled; it is back in its place.',
    ]);
    expect(heard.join(' ')).not.toMatch(/s1|c2|row-/);
  });
});
