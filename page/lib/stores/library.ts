// The library as the core holds it: stories, parts, chapters, scenes and the active ids.
// Screens read `libraryMirror` (or `useLibrary`) and change it only through `library.*` calls;
// the core's "library" events bring every change back.
import { call } from '../bridge';
import { createMirror, refreshMirror, useMirror, type Mirror } from '../store-mirror';
import type { Chapter, ChapterFields, Part, PartFields, Scene, SceneFields, Story, StoryFields } from '../records';

export interface LibraryState {
  stories: Story[];
  parts: Part[];
  chapters: Chapter[];
  scenes: Scene[];
  activeStoryId: string | null;
  activeChapterId: string | null;
  activeSceneId: string | null;
}

export const emptyLibrary: LibraryState = {
  stories: [],
  parts: [],
  chapters: [],
  scenes: [],
  activeStoryId: null,
  activeChapterId: null,
  activeSceneId: null,
};

/** A mirror listening to "library" events; the app uses the one `libraryMirror`. */
export function createLibraryMirror(): Mirror<LibraryState> {
  return createMirror<LibraryState>('library', emptyLibrary);
}

export const libraryMirror = createLibraryMirror();

export function useLibrary(): LibraryState;
export function useLibrary<T>(select: (state: LibraryState) => T): T;
export function useLibrary<T>(select?: (state: LibraryState) => T): LibraryState | T {
  return select ? useMirror(libraryMirror, select) : useMirror(libraryMirror);
}

/** Brings a mirror up to the core's whole current state (at start, or after a reload). */
export async function refreshLibraryMirror(mirror: Mirror<LibraryState> = libraryMirror): Promise<void> {
  await refreshMirror(mirror, 'library.snapshot');
}

/** The library's operations; each resolves after the core has changed and published. */
export const library = {
  loadStories: () => call('library.loadStories'),
  loadStructure: (storyId: string) => call('library.loadStructure', { storyId }),
  createStory: (title: string, genre?: string | null, synopsis?: string | null) =>
    call('library.createStory', { title, genre: genre ?? null, synopsis: synopsis ?? null }),
  updateStory: (id: string, fields: StoryFields) => call('library.updateStory', { id, fields }),
  deleteStory: (id: string) => call('library.deleteStory', { id }),
  archiveStory: (id: string, archived: boolean) => call('library.archiveStory', { id, archived }),
  // Without a title the core names the row "Part N" / "Chapter N" as it inserts it.
  createPart: (storyId: string, title: string | null = null) => call('library.createPart', { storyId, title }),
  updatePart: (id: string, fields: PartFields) => call('library.updatePart', { id, fields }),
  deletePart: (id: string) => call('library.deletePart', { id }),
  reorderParts: (storyId: string, ids: string[]) => call('library.reorderParts', { storyId, ids }),
  createChapter: (storyId: string, partId: string | null, title: string | null = null) =>
    call('library.createChapter', { storyId, partId, title }),
  updateChapter: (id: string, fields: ChapterFields) => call('library.updateChapter', { id, fields }),
  deleteChapter: (id: string) => call('library.deleteChapter', { id }),
  reorderChapters: (storyId: string, ids: string[]) => call('library.reorderChapters', { storyId, ids }),
  createScene: (chapterId: string, storyId: string, title = '') => call('library.createScene', { chapterId, storyId, title }),
  updateScene: (id: string, fields: SceneFields) => call('library.updateScene', { id, fields }),
  deleteScene: (id: string) => call('library.deleteScene', { id }),
  reorderScenes: (chapterId: string, ids: string[]) => call('library.reorderScenes', { chapterId, ids }),
  setActiveStory: (id: string | null) => call('library.setActiveStory', { id }),
  setActiveChapter: (id: string | null) => call('library.setActiveChapter', { id }),
  setActiveScene: (id: string | null) => call('library.setActiveScene', { id }),
  updateSceneWordCount: (sceneId: string, words: number) => call('library.updateSceneWordCount', { sceneId, words }),
};

// ---- reading helpers shared by the screens ----

/** Live scenes of a chapter in their order. */
export function scenesOfChapter(state: LibraryState, chapterId: string): Scene[] {
  return state.scenes.filter((s) => s.chapter_id === chapterId && !s.deleted_at).sort((a, b) => a.position - b.position);
}

/** Live chapters of a story in their order (across all parts). */
export function chaptersOfStory(state: LibraryState, storyId: string): Chapter[] {
  return state.chapters.filter((c) => c.story_id === storyId && !c.deleted_at).sort((a, b) => a.position - b.position);
}

// Worked out once per scene list: the sidebar, the dashboard and the editor's footer all ask after
// every change of the library, and a pull changes a list of thousands of scenes many times over.
const storyWords = new WeakMap<Scene[], Map<string, number>>();

/** Words per story: the sums over the live scenes of `scenes`. */
export function wordsByStory(scenes: Scene[]): Map<string, number> {
  let byStory = storyWords.get(scenes);
  if (!byStory) {
    byStory = new Map();
    for (const s of scenes) if (!s.deleted_at) byStory.set(s.story_id, (byStory.get(s.story_id) ?? 0) + (s.word_count ?? 0));
    storyWords.set(scenes, byStory);
  }
  return byStory;
}

/** A story's words: the sum over its live scenes in memory. */
export function storyWordCount(state: LibraryState, storyId: string): number {
  return wordsByStory(state.scenes).get(storyId) ?? 0;
}
