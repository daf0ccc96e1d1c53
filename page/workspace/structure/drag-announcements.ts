// What a screen reader hears while a scene or chapter is dragged: every item by its title and its
// place ("scene "Ladder" (2 of 3 in chapter "Fog")"), never by its id.
import type { Announcements } from '@dnd-kit/core';
import type { StructureTree } from './structure-tree';

export interface DragItemRef {
  kind: 'scene' | 'chapter' | 'chapter-area' | 'part-area';
  id: string;
}

/** Reads what was dragged and what it is over from dnd-kit's records; null when unknown. */
export interface DragItemReader {
  active(data: Record<string, unknown> | undefined, id: string | number): DragItemRef | null;
  over(data: Record<string, unknown> | undefined, id: string | number): DragItemRef | null;
}

const quoted = (title: string, fallback: string) => `"${title || fallback}"`;

/** The item's kind, title and place in the story, as a sentence would name it. */
export function describeItem(tree: StructureTree, item: DragItemRef): string {
  const chapters = tree.chapterOrder;
  if (item.kind === 'scene') {
    for (const node of chapters) {
      const at = node.scenes.findIndex((s) => s.id === item.id);
      if (at >= 0)
        return `scene ${quoted(node.scenes[at].title, 'Untitled Scene')} (${at + 1} of ${node.scenes.length} in chapter ${quoted(node.chapter.title, 'Untitled')})`;
    }
    return 'a scene';
  }
  if (item.kind === 'part-area') {
    const part = tree.parts.find((p) => p.part.id === item.id);
    return part ? `the empty part ${quoted(part.part.title, 'Untitled')}` : 'an empty part';
  }
  const at = chapters.findIndex((n) => n.chapter.id === item.id);
  if (at < 0) return item.kind === 'chapter' ? 'a chapter' : 'an empty chapter';
  const title = quoted(chapters[at].chapter.title, 'Untitled');
  return item.kind === 'chapter-area' ? `the empty chapter ${title}` : `chapter ${title} (${at + 1} of ${chapters.length})`;
}

function short(tree: StructureTree, item: DragItemRef): string {
  const full = describeItem(tree, item);
  const cut = full.indexOf(' (');
  const name = cut < 0 ? full : full.slice(0, cut);
  return name.charAt(0).toUpperCase() + name.slice(1);
}

/** dnd-kit's announcements for one drag surface, reading the tree as it is at each event. */
export function dragAnnouncements(tree: () => StructureTree | null, read: DragItemReader): Announcements {
  const pair = (active: { id: string | number; data: { current?: Record<string, unknown> } }, over: { id: string | number; data: { current?: Record<string, unknown> } } | null) => {
    const t = tree();
    const a = read.active(active.data.current, active.id);
    const o = over ? read.over(over.data.current, over.id) : null;
    return { t, a, o: o && a && o.kind === a.kind && o.id === a.id ? null : o };
  };
  return {
    onDragStart({ active }) {
      const { t, a } = pair(active, null);
      return t && a ? `Picked up ${describeItem(t, a)}.` : undefined;
    },
    onDragOver({ active, over }) {
      const { t, a, o } = pair(active, over);
      if (!t || !a) return undefined;
      return o ? `${short(t, a)} is over ${describeItem(t, o)}.` : `${short(t, a)} is over no other place.`;
    },
    onDragEnd({ active, over }) {
      const { t, a, o } = pair(active, over);
      if (!t || !a) return undefined;
      return o ? `${short(t, a)} was dropped onto ${describeItem(t, o)}.` : `${short(t, a)} was put down where it was; nothing moved.`;
    },
    onDragCancel({ active }) {
      const { t, a } = pair(active, null);
      return t && a ? `Moving ${describeItem(t, a)} was cancelled; it is back in its place.` : undefined;
    },
  };
}
