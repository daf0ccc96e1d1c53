// Where the tree's rows stand while a chapter is dragged: the rows as they will be after the drop,
// so part headings move with the chapters around them and an empty part shows the chapter it is
// about to take in. The drop itself is the core's (structure.drop); this mirrors its rule for
// chapters: onto another chapter, the dragged one takes that chapter's part and its place in the
// story's chapter order; onto an empty part's area, it joins that part.
import type { DropTargetRef } from './navigator-context';
import type { StructureTree } from './structure-tree';

/** One row of the tree as a chapter drag moves it: "part:" heading, "chapter:" block, "filler:" empty part's area. */
export type RowKey = string;

export const partRow = (id: string): RowKey => `part:${id}`;
export const chapterRow = (id: string): RowKey => `chapter:${id}`;
export const fillerRow = (id: string): RowKey => `filler:${id}`;

/** The rows top to bottom as the tree shows them now. */
export function rowsOf(tree: StructureTree): RowKey[] {
  const rows = tree.unassigned.map((n) => chapterRow(n.chapter.id));
  for (const p of tree.parts) {
    rows.push(partRow(p.part.id));
    if (p.chapters.length === 0) rows.push(fillerRow(p.part.id));
    else for (const n of p.chapters) rows.push(chapterRow(n.chapter.id));
  }
  return rows;
}

/** The rows top to bottom as they will be once `draggedId` is dropped on `target`. */
export function previewRows(tree: StructureTree, draggedId: string, target: DropTargetRef | null): RowKey[] {
  const order = tree.chapterOrder.map((n) => n.chapter.id);
  const from = order.indexOf(draggedId);
  if (from < 0 || !target) return rowsOf(tree);
  const partOf = new Map<string, string | null>(tree.unassigned.map((n) => [n.chapter.id, null]));
  for (const p of tree.parts) for (const n of p.chapters) partOf.set(n.chapter.id, p.part.id);

  if (target.kind === 'chapter' && target.id !== draggedId && partOf.has(target.id)) {
    const to = order.indexOf(target.id);
    order.splice(from, 1);
    order.splice(to, 0, draggedId);
    partOf.set(draggedId, partOf.get(target.id)!);
  } else if (target.kind === 'part-area' && tree.parts.some((p) => p.part.id === target.id)) {
    partOf.set(draggedId, target.id);
  } else {
    return rowsOf(tree);
  }

  const rows = order.filter((id) => partOf.get(id) === null).map(chapterRow);
  for (const p of tree.parts) {
    rows.push(partRow(p.part.id));
    const inPart = order.filter((id) => partOf.get(id) === p.part.id).map(chapterRow);
    rows.push(...inPart);
    // An empty part keeps its area while the chapter dragged over it shows above it; a part the
    // chapter leaves empty shows nothing until the drop.
    if (p.chapters.length === 0) rows.push(fillerRow(p.part.id));
  }
  return rows;
}

export interface RowBox {
  top: number;
  height: number;
}

/**
 * How far each row moves (px, down is positive) to stand at its place in `preview`: rows keep
 * their heights and the gap they had above them; the dragged row itself is left out (it follows
 * the pointer) but its place is kept open.
 */
export function rowShifts(boxes: Map<RowKey, RowBox>, now: RowKey[], preview: RowKey[], dragged: RowKey): Map<RowKey, number> {
  const gapAbove = new Map<RowKey, number>();
  now.forEach((key, i) => {
    const box = boxes.get(key);
    const above = i > 0 ? boxes.get(now[i - 1]) : undefined;
    gapAbove.set(key, box && above ? Math.max(0, box.top - (above.top + above.height)) : 0);
  });
  const shifts = new Map<RowKey, number>();
  let top = boxes.get(now[0])?.top ?? 0;
  preview.forEach((key) => {
    const box = boxes.get(key);
    if (!box) return;
    top += gapAbove.get(key) ?? 0;
    if (key !== dragged && top !== box.top) shifts.set(key, top - box.top);
    top += box.height;
  });
  return shifts;
}
