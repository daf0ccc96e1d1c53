// The active story's structure as the navigator shows it: unassigned chapters first, then every
// part followed by its chapters. Chapters are ordered across the whole story, scenes within their
// chapter; equal positions keep the order the records were loaded in (the sort is stable).
import type { Chapter, Part, Scene } from '@/lib/records';
import type { LibraryState } from '@/lib/stores';

export interface ChapterNode {
  chapter: Chapter;
  scenes: Scene[];
}

export interface PartNode {
  part: Part;
  chapters: ChapterNode[];
}

export interface StructureTree {
  unassigned: ChapterNode[];
  parts: PartNode[];
  /** Every chapter in display order. */
  chapterOrder: ChapterNode[];
  isEmpty: boolean;
}

const byPosition = <T extends { position: number }>(a: T, b: T) => a.position - b.position;

export function buildTree(state: Pick<LibraryState, 'parts' | 'chapters' | 'scenes'>, storyId: string): StructureTree {
  const parts = state.parts.filter((p) => p.story_id === storyId && !p.deleted_at).sort(byPosition);
  const partIds = new Set(parts.map((p) => p.id));
  const scenesByChapter = new Map<string, Scene[]>();
  for (const s of state.scenes) {
    if (s.story_id !== storyId || s.deleted_at) continue;
    const list = scenesByChapter.get(s.chapter_id);
    if (list) list.push(s);
    else scenesByChapter.set(s.chapter_id, [s]);
  }
  const chapters = state.chapters
    .filter((c) => c.story_id === storyId && !c.deleted_at)
    .sort(byPosition)
    .map((chapter) => ({ chapter, scenes: (scenesByChapter.get(chapter.id) ?? []).sort(byPosition) }));
  // A chapter whose part is gone shows among the unassigned ones.
  const unassigned = chapters.filter((n) => !n.chapter.part_id || !partIds.has(n.chapter.part_id));
  const partNodes = parts.map((part) => ({ part, chapters: chapters.filter((n) => n.chapter.part_id === part.id) }));
  return {
    unassigned,
    parts: partNodes,
    chapterOrder: [...unassigned, ...partNodes.flatMap((p) => p.chapters)],
    isEmpty: chapters.length === 0 && parts.length === 0,
  };
}
