import { describe, expect, it } from 'vitest';
import type { Chapter, Part } from '@/lib/records';
import { previewRows, rowShifts, rowsOf, type RowBox } from './chapter-preview';
import type { DropTargetRef } from './navigator-context';
import { buildTree } from './structure-tree';

const sync = { created_at: '', updated_at: '', deleted_at: null, sync_status: null, server_updated_at: null };
const part = (id: string, position: number) => ({ id, story_id: 'S', title: id, position, ...sync }) as Part;
const chapter = (id: string, part_id: string | null, position: number) =>
  ({ id, story_id: 'S', part_id, title: id, status: 'not_started', notes: null, position, word_count: 0, ...sync }) as Chapter;

// U1, U2 unassigned; part Full holds C1 and C2; part Empty holds nothing.
const tree = buildTree(
  {
    parts: [part('Full', 0), part('Empty', 1)],
    chapters: [chapter('U1', null, 0), chapter('U2', null, 1), chapter('C1', 'Full', 2), chapter('C2', 'Full', 3)],
    scenes: [],
  },
  'S',
);
const short = (rows: string[]) => rows.map((r) => r.replace(/^(\w)\w*:/, '$1:'));

describe('the rows while a chapter is dragged', () => {
  it('stand as the tree shows them before anything moves', () => {
    expect(short(rowsOf(tree))).toEqual(['c:U1', 'c:U2', 'p:Full', 'c:C1', 'c:C2', 'p:Empty', 'f:Empty']);
  });

  it.each<[string, string, DropTargetRef | null, string[]]>([
    ['from above onto a chapter of a part: after it, in that part', 'U2', { kind: 'chapter', id: 'C1' }, ['c:U1', 'p:Full', 'c:C1', 'c:U2', 'c:C2', 'p:Empty', 'f:Empty']],
    ['from below onto an unassigned chapter: before it, unassigned', 'C2', { kind: 'chapter', id: 'U2' }, ['c:U1', 'c:C2', 'c:U2', 'p:Full', 'c:C1', 'p:Empty', 'f:Empty']],
    ['the part heading moves up when its first chapter leaves', 'C1', { kind: 'chapter', id: 'U1' }, ['c:C1', 'c:U1', 'c:U2', 'p:Full', 'c:C2', 'p:Empty', 'f:Empty']],
    ['over an empty part: shown in it, above its area', 'U1', { kind: 'part-area', id: 'Empty' }, ['c:U2', 'p:Full', 'c:C1', 'c:C2', 'p:Empty', 'c:U1', 'f:Empty']],
    ['over itself: nothing moves', 'U1', { kind: 'chapter', id: 'U1' }, ['c:U1', 'c:U2', 'p:Full', 'c:C1', 'c:C2', 'p:Empty', 'f:Empty']],
    ['over nothing: nothing moves', 'U1', null, ['c:U1', 'c:U2', 'p:Full', 'c:C1', 'c:C2', 'p:Empty', 'f:Empty']],
  ])('%s', (_name, dragged, target, rows) => {
    expect(short(previewRows(tree, dragged, target))).toEqual(rows);
  });

  it('moves each row by the heights of the rows that change places with it, keeping gaps', () => {
    // Three 30 px rows, the heading 8 px below the first: the first dragged below the heading.
    const boxes = new Map<string, RowBox>([
      ['chapter:A', { top: 0, height: 30 }],
      ['part:P', { top: 38, height: 30 }],
      ['chapter:B', { top: 68, height: 60 }],
    ]);
    const shifts = rowShifts(boxes, ['chapter:A', 'part:P', 'chapter:B'], ['part:P', 'chapter:A', 'chapter:B'], 'chapter:A');
    expect(Object.fromEntries(shifts)).toEqual({ 'part:P': -30 });
    const down = rowShifts(boxes, ['chapter:A', 'part:P', 'chapter:B'], ['part:P', 'chapter:B', 'chapter:A'], 'chapter:A');
    expect(Object.fromEntries(down)).toEqual({ 'part:P': -30, 'chapter:B': -30 });
  });
});
