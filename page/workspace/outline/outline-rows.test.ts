import { describe, expect, it } from 'vitest';
import type { Chapter, Scene } from '@/lib/records';
import { BUILT_IN_STATUSES } from '@/lib/scene-status';
import { outlineRows, synopsisOf, visibleRange, withSynopsis, type OutlineSort } from './outline-rows';

const chapter = (id: string, position: number) => ({ id, story_id: 'S', position, title: id, deleted_at: null }) as Chapter;
const scene = (id: string, chapterId: string, position: number, extra: Partial<Scene> = {}) =>
  ({ id, chapter_id: chapterId, story_id: 'S', position, title: id, word_count: 0, notes: null, deleted_at: null, ...extra }) as Scene;

const chapters = [chapter('two', 1), chapter('one', 0)];
const scenes = [
  scene('b', 'one', 1, { word_count: 5, status: 'final', timeline_date: 'Day 10' }),
  scene('a', 'one', 0, { word_count: 20, timeline_date: 'Day 2' }),
  scene('c', 'one', 2, { word_count: 1, status: 'revised' }),
  scene('d', 'two', 0, { word_count: 3, deleted_at: '2027-01-01' }),
  scene('e', 'two', 1, { word_count: 7 }),
];
const names = { pov: new Map(), location: new Map(), statuses: BUILT_IN_STATUSES };
const ids = (sort: OutlineSort | null, only = '') =>
  outlineRows(chapters, scenes, 'S', names, sort, only).map((r) => (r.kind === 'chapter' ? `[${r.chapter.id}:${r.words}]` : r.scene.id));

describe('outline rows', () => {
  it.each<[string, OutlineSort | null, string, string[]]>([
    ['story order, chapter totals of live scenes', null, '', ['[one:26]', 'a', 'b', 'c', '[two:7]', 'e']],
    ['words, within each chapter', { column: 'words', descending: false }, '', ['[one:26]', 'c', 'b', 'a', '[two:7]', 'e']],
    ['status, the last stage first', { column: 'status', descending: true }, '', ['[one:26]', 'b', 'c', 'a', '[two:7]', 'e']],
    ['timeline markers as numbers, empty ones last', { column: 'timeline', descending: false }, '', ['[one:26]', 'a', 'b', 'c', '[two:7]', 'e']],
    ['one status only, the headings kept', null, 'final', ['[one:26]', 'b', '[two:7]']],
  ])('orders by %s', (_name, sort, only, expected) => {
    expect(ids(sort, only)).toEqual(expected);
  });

  it('leaves the scenes themselves in story order', () => {
    ids({ column: 'words', descending: true });
    expect(scenes.map((s) => s.id)).toEqual(['b', 'a', 'c', 'd', 'e']);
  });

  it('reads and writes the synopsis as the first line of the notes', () => {
    expect(synopsisOf('Arrives.\nmore')).toBe('Arrives.');
    expect(withSynopsis('Arrives.\nmore', 'Leaves.')).toBe('Leaves.\nmore');
    expect(withSynopsis(null, 'Leaves.')).toBe('Leaves.');
  });

  it('renders only the rows in view and a few beside them', () => {
    expect(visibleRange(1000, 36, 3600, 720, 5)).toEqual([95, 125]);
    expect(visibleRange(10, 36, 0, 720, 5)).toEqual([0, 10]);
  });
});
