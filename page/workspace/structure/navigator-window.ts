// Which of the navigator's rows are drawn: those within a margin of the visible part of its panel,
// plus the pinned ones (the focused, the open and the dragged), with empty blocks of the right
// height standing for the others so the panel scrolls as though every row were there. The heights
// are the rows' fixed ones (see the row components); a chapter's block may be measured taller (its
// details open, a rename field), which `extra` carries once it has been drawn.
import type { Scene } from '@/lib/records';
import { chapterRow, fillerRow, partRow, type RowBox, type RowKey } from './chapter-preview';
import type { ChapterNode, PartNode, StructureTree } from './structure-tree';

/** px, as the row components draw them. */
export const HEIGHTS = {
  /** The body's padding above the first row. */
  top: 8,
  part: 32,
  /** The margin above each part's block. */
  partGap: 8,
  chapter: 32,
  scene: 28,
  /** An empty chapter's drop area with its "Add a scene" button. */
  emptyChapter: 60,
  /** An empty part's drop area with its "Add a chapter" button. */
  emptyPart: 56,
} as const;

export type Slot<T> = { kind: 'item'; key: string; item: T } | { kind: 'gap'; key: string; height: number };

export interface DrawnScene {
  scene: Scene;
  /** 1-based place in its chapter. */
  posInSet: number;
}

export interface DrawnChapter {
  node: ChapterNode;
  /** The scenes drawn and the gaps between them; empty when the chapter is collapsed or has none. */
  scenes: Slot<DrawnScene>[];
  /** 1-based place among its chapter list (the unassigned ones, or its part's). */
  posInSet: number;
  setSize: number;
}

export interface DrawnPart {
  node: PartNode;
  chapters: Slot<DrawnChapter>[];
  posInSet: number;
  setSize: number;
}

export interface WindowInput {
  tree: StructureTree;
  isCollapsed: (chapterId: string) => boolean;
  /** Height beyond the fixed rows a chapter's block was last measured with (details open…). */
  extra: (chapterId: string) => number;
  /** The band to draw, in px from the top of the body's content. */
  from: number;
  to: number;
  /** Rows drawn wherever they are (scene, chapter or part ids). */
  pinned: ReadonlySet<string>;
}

export interface WindowPlan {
  unassigned: Slot<DrawnChapter>[];
  parts: Slot<DrawnPart>[];
  /** The height of all rows, drawn or not. */
  height: number;
  /** Every row's place (chapter-preview's keys), for the drag preview of rows not drawn. */
  boxes: Map<RowKey, RowBox>;
}

function pushGap<T>(slots: Slot<T>[], key: string, height: number) {
  if (height <= 0) return;
  const last = slots[slots.length - 1];
  if (last?.kind === 'gap') last.height += height;
  else slots.push({ kind: 'gap', key: `gap-${key}`, height });
}

export function planWindow(input: WindowInput): WindowPlan {
  const { tree, from, to } = input;
  const boxes = new Map<RowKey, RowBox>();
  const overlaps = (top: number, height: number) => top + height > from && top < to;
  let y: number = HEIGHTS.top;

  const chapterHeight = (node: ChapterNode) => {
    const id = node.chapter.id;
    let h = HEIGHTS.chapter + input.extra(id);
    if (!input.isCollapsed(id)) h += node.scenes.length ? node.scenes.length * HEIGHTS.scene : HEIGHTS.emptyChapter;
    return h;
  };

  const chapters = (nodes: ChapterNode[], setSize: number): Slot<DrawnChapter>[] => {
    const slots: Slot<DrawnChapter>[] = [];
    nodes.forEach((node, i) => {
      const id = node.chapter.id;
      const top = y;
      const height = chapterHeight(node);
      boxes.set(chapterRow(id), { top, height });
      y += height;
      const pinned = input.pinned.has(id) || (!input.isCollapsed(id) && node.scenes.some((s) => input.pinned.has(s.id)));
      if (!overlaps(top, height) && !pinned) return pushGap(slots, id, height);
      const scenes: Slot<DrawnScene>[] = [];
      if (!input.isCollapsed(id)) {
        let sy = top + HEIGHTS.chapter + input.extra(id);
        for (const [i, scene] of node.scenes.entries()) {
          if (overlaps(sy, HEIGHTS.scene) || input.pinned.has(scene.id)) scenes.push({ kind: 'item', key: scene.id, item: { scene, posInSet: i + 1 } });
          else pushGap(scenes, scene.id, HEIGHTS.scene);
          sy += HEIGHTS.scene;
        }
      }
      slots.push({ kind: 'item', key: id, item: { node, scenes, posInSet: i + 1, setSize } });
    });
    return slots;
  };

  // The unassigned chapters and the parts are one list to a screen reader.
  const topLevel = tree.unassigned.length + tree.parts.length;
  const unassigned = chapters(tree.unassigned, topLevel);
  const parts: Slot<DrawnPart>[] = [];
  tree.parts.forEach((node, i) => {
    const id = node.part.id;
    const top = y;
    y += HEIGHTS.partGap;
    boxes.set(partRow(id), { top: y, height: HEIGHTS.part });
    y += HEIGHTS.part;
    let inner: Slot<DrawnChapter>[] = [];
    if (node.chapters.length) inner = chapters(node.chapters, node.chapters.length);
    else {
      boxes.set(fillerRow(id), { top: y, height: HEIGHTS.emptyPart });
      y += HEIGHTS.emptyPart;
    }
    const drawsSome = inner.some((s) => s.kind === 'item');
    if (!drawsSome && !input.pinned.has(id) && !overlaps(top, y - top)) return pushGap(parts, id, y - top);
    parts.push({ kind: 'item', key: id, item: { node, chapters: inner, posInSet: tree.unassigned.length + i + 1, setSize: topLevel } });
  });
  return { unassigned, parts, height: y, boxes };
}

/**
 * How far past the visible part rows are drawn, and the step the band moves by, in px. Well past
 * the drag machinery's reach (use-far-rows), so the rows beyond it are there, plain, for the
 * keyboard and for a quick scroll.
 */
export const MARGIN = 1600;
export const STEP = 200;

/** The band to draw for a scroll position: it moves in steps, so small scrolls draw nothing anew. */
export function bandFor(scrollTop: number, viewHeight: number): { from: number; to: number } {
  const start = Math.floor(Math.max(0, scrollTop) / STEP) * STEP;
  return { from: Math.max(0, start - MARGIN), to: start + STEP + viewHeight + MARGIN };
}
