// Which chapters of each story the writer left out of its exports. Page state only: it lasts until
// the window closes and is never stored. Kept as the chapters left out, so a chapter made later
// goes out by default, as every chapter does until the writer says otherwise.
import type { ExportChapter } from '@/lib/bridge';
import { createValueStore, useValueStore } from '@/lib/value-store';

const empty: ReadonlySet<string> = new Set();
const leftOut = createValueStore<ReadonlyMap<string, ReadonlySet<string>>>(new Map());

function setLeftOut(storyId: string, ids: ReadonlySet<string>) {
  leftOut.set(new Map(leftOut.get()).set(storyId, ids));
}

export const chapterChoiceStore = {
  subscribe: leftOut.subscribe,
  leftOut: (storyId: string): ReadonlySet<string> => leftOut.get().get(storyId) ?? empty,
  /** For tests: every story back to all chapters. */
  reset() {
    leftOut.set(new Map());
  },
};

/** The chapters of `storyId` left out of exports (empty when all go out). */
export function useLeftOutChapters(storyId: string | null): ReadonlySet<string> {
  return useValueStore(leftOut, (all) => (storyId ? (all.get(storyId) ?? empty) : empty));
}

export function setChapterChosen(storyId: string, chapterId: string, chosen: boolean): void {
  const next = new Set(chapterChoiceStore.leftOut(storyId));
  if (chosen) next.delete(chapterId);
  else next.add(chapterId);
  setLeftOut(storyId, next);
}

export function chooseAllChapters(storyId: string): void {
  setLeftOut(storyId, empty);
}

export function chooseNoChapters(storyId: string, chapters: readonly ExportChapter[]): void {
  setLeftOut(storyId, new Set(chapters.map((c) => c.id)));
}

/**
 * The ids to hand to the export: nothing when every listed chapter goes out (the core then takes
 * all, also one made since the list was read), else the chosen ones in export order.
 */
export function chosenChapterIds(chapters: readonly ExportChapter[], left: ReadonlySet<string>): string[] | undefined {
  if (!chapters.some((c) => left.has(c.id))) return undefined;
  return chapters.filter((c) => !left.has(c.id)).map((c) => c.id);
}
