import { describe, expect, it } from 'vitest';
import type { Chapter, Part, Scene } from '@/lib/records';
import { buildTree } from './structure-tree';

const sync = { created_at: '', updated_at: '', deleted_at: null, sync_status: null, server_updated_at: null };

const part = (id: string, position: number, extra: Partial<Part> = {}): Part => ({
  id,
  story_id: 'S',
  title: id,
  position,
  ...sync,
  ...extra,
});
const chapter = (id: string, part_id: string | null, position: number, extra: Partial<Chapter> = {}): Chapter => ({
  id,
  story_id: 'S',
  part_id,
  title: id,
  status: 'not_started',
  notes: null,
  position,
  word_count: 0,
  ...sync,
  ...extra,
});
const scene = (id: string, chapter_id: string, position: number, extra: Partial<Scene> = {}): Scene => ({
  id,
  chapter_id,
  story_id: 'S',
  title: id,
  content: '',
  position,
  pov_character_id: null,
  location_id: null,
  mood: null,
  timeline_date: null,
  notes: null,
  word_count: 0,
  ...sync,
  ...extra,
});

describe('the navigator tree', () => {
  const state = {
    parts: [part('P2', 1), part('P1', 0), part('gone', 2, { deleted_at: 'x' })],
    chapters: [
      chapter('C2', 'P1', 2),
      chapter('U1', null, 0),
      chapter('C1', 'P1', 1),
      chapter('U2', null, 3),
      chapter('orphan', 'gone', 4),
      chapter('dead', null, 5, { deleted_at: 'x' }),
      chapter('other', null, 0, { story_id: 'T' }),
    ],
    scenes: [scene('b', 'C1', 1), scene('a', 'C1', 0), scene('tie1', 'C2', 0), scene('tie2', 'C2', 0), scene('x', 'C1', 2, { deleted_at: 'x' })],
  };
  const tree = buildTree(state, 'S');

  it('shows unassigned chapters first, then each part with its chapters, in position order', () => {
    expect(tree.unassigned.map((n) => n.chapter.id)).toEqual(['U1', 'U2', 'orphan']);
    expect(tree.parts.map((p) => [p.part.id, p.chapters.map((n) => n.chapter.id)])).toEqual([
      ['P1', ['C1', 'C2']],
      ['P2', []],
    ]);
    expect(tree.chapterOrder.map((n) => n.chapter.id)).toEqual(['U1', 'U2', 'orphan', 'C1', 'C2']);
  });

  it('orders live scenes within their chapter, keeping the load order on ties', () => {
    expect(tree.chapterOrder[3].scenes.map((s) => s.id)).toEqual(['a', 'b']);
    expect(tree.chapterOrder[4].scenes.map((s) => s.id)).toEqual(['tie1', 'tie2']);
  });

  it('is empty for a story with no chapters and no parts', () => {
    expect(buildTree(state, 'nothing').isEmpty).toBe(true);
    expect(tree.isEmpty).toBe(false);
  });
});
