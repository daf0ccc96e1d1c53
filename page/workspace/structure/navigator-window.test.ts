import { describe, expect, it } from 'vitest';
import type { Chapter, Part, Scene } from '@/lib/records';
import { chapterRow } from './chapter-preview';
import { HEIGHTS, bandFor, planWindow, type Slot, type WindowPlan } from './navigator-window';
import type { StructureTree } from './structure-tree';

// One part of ten chapters of twenty scenes: the part's row ends at 48 px, each chapter is 592 px.
const chapters = Array.from({ length: 10 }, (_, c) => ({
  chapter: { id: `C${c}`, title: `C${c}` } as Chapter,
  scenes: Array.from({ length: 20 }, (_, s) => ({ id: `C${c}s${s}`, chapter_id: `C${c}` }) as Scene),
}));
const tree: StructureTree = {
  unassigned: [],
  parts: [{ part: { id: 'P' } as Part, chapters }],
  chapterOrder: chapters,
  isEmpty: false,
};

// The drawn rows top to bottom, gaps as their heights.
function drawn(plan: WindowPlan): string[] {
  const out: string[] = [];
  const gapOr = <T,>(slot: Slot<T>, each: (item: T) => void) => (slot.kind === 'gap' ? out.push(`gap ${slot.height}`) : each(slot.item));
  for (const p of plan.parts)
    gapOr(p, (part) => {
      out.push(part.node.part.id);
      for (const c of part.chapters)
        gapOr(c, (chapter) => {
          out.push(chapter.node.chapter.id);
          for (const s of chapter.scenes) gapOr(s, (scene) => out.push(scene.scene.id));
        });
    });
  return out;
}

// What the drawn rows and gaps add up to, which must be the height of every row.
function drawnHeight(plan: WindowPlan, collapsed: Set<string>, extra = 0): number {
  let h: number = HEIGHTS.top;
  for (const p of plan.parts) {
    if (p.kind === 'gap') {
      h += p.height;
      continue;
    }
    h += HEIGHTS.partGap + HEIGHTS.part;
    for (const c of p.item.chapters) {
      if (c.kind === 'gap') h += c.height;
      else {
        h += HEIGHTS.chapter + (c.item.node.chapter.id === 'C0' ? extra : 0);
        for (const s of c.item.scenes) h += s.kind === 'gap' ? s.height : HEIGHTS.scene;
        if (collapsed.has(c.item.node.chapter.id)) expect(c.item.scenes).toEqual([]);
      }
    }
  }
  return h;
}

const range = (c: number, from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => `C${c}s${from + i}`);

describe('the rows the navigator draws', () => {
  it.each([
    { name: 'the top of the panel', from: 0, to: 200, pinned: [], collapsed: [], extra: 0, rows: ['P', 'C0', ...range(0, 0, 4), 'gap 420', 'gap 5328'] },
    {
      name: 'a band across two chapters',
      from: 3000,
      to: 3100,
      pinned: [],
      collapsed: [],
      extra: 0,
      rows: ['P', 'gap 2368', 'C4', 'gap 532', 'C4s19', 'C5', ...range(5, 0, 2), 'gap 476', 'gap 2368'],
    },
    {
      name: 'a far focused row, drawn at its place',
      from: 0,
      to: 200,
      pinned: ['C9s7'],
      collapsed: [],
      extra: 0,
      rows: ['P', 'C0', ...range(0, 0, 4), 'gap 420', 'gap 4736', 'C9', 'gap 196', 'C9s7', 'gap 336'],
    },
    { name: 'a collapsed chapter', from: 0, to: 200, pinned: [], collapsed: ['C0'], extra: 0, rows: ['P', 'C0', 'C1', ...range(1, 0, 3), 'gap 448', 'gap 4736'] },
    { name: 'a chapter with its details open', from: 0, to: 200, pinned: [], collapsed: [], extra: 100, rows: ['P', 'C0', 'C0s0', 'gap 532', 'gap 5328'] },
    { name: 'a far pinned row in a collapsed chapter', from: 0, to: 60, pinned: ['C9s7'], collapsed: ['C9'], extra: 0, rows: ['P', 'C0', 'gap 560', 'gap 4768'] },
  ])('$name', ({ from, to, pinned, collapsed, extra, rows }) => {
    const folded = new Set(collapsed);
    const plan = planWindow({
      tree,
      isCollapsed: (id) => folded.has(id),
      extra: (id) => (id === 'C0' ? extra : 0),
      from,
      to,
      pinned: new Set(pinned),
    });
    expect(drawn(plan)).toEqual(rows);
    expect(drawnHeight(plan, folded, extra)).toBe(plan.height);
  });

  it('keeps every row in the story in its place and tells each drawn row where it stands in its list', () => {
    const plan = planWindow({ tree, isCollapsed: () => false, extra: () => 0, from: 0, to: 100, pinned: new Set(['C9s7']) });
    expect(plan.height).toBe(48 + 10 * 592);
    expect(plan.boxes.get(chapterRow('C9'))).toEqual({ top: 48 + 9 * 592, height: 592 });
    const part = plan.parts[0].kind === 'item' ? plan.parts[0].item : null;
    const last = part?.chapters.at(-1);
    expect(last?.kind === 'item' && [last.item.posInSet, last.item.setSize]).toEqual([10, 10]);
    const scene = last?.kind === 'item' ? last.item.scenes.find((s) => s.kind === 'item') : undefined;
    expect(scene?.kind === 'item' && scene.item.posInSet).toBe(8);
  });

  it.each([
    { scrollTop: 0, view: 800, band: { from: 0, to: 2600 } },
    { scrollTop: 150, view: 800, band: { from: 0, to: 2600 } },
    { scrollTop: 2050, view: 800, band: { from: 400, to: 4600 } },
  ])('moves its band in steps: scrolled $scrollTop', ({ scrollTop, view, band }) => {
    expect(bandFor(scrollTop, view)).toEqual(band);
  });
});
