// The library as the page holds it: every story with its card figures (worked out in the core),
// the open story's parts, chapters and scenes, and the active ids. The core sends no other
// story's rows (see `LibraryPageView`): a screen that needs more asks the core.
// Screens read `libraryMirror` (or `useLibrary`) and change it only through `library.*` calls;
// the core's "library" events bring every change back.
import { call } from '../bridge';
import { createMirror, refreshMirror, useMirror, type Mirror } from '../store-mirror';
import type { Chapter, ChapterFields, Part, PartFields, Scene, SceneFields, Story, StoryFields, StoryFigures } from '../records';

export interface LibraryState {
  stories: Story[];
  /** One record per live story, by story id. */
  figures: StoryFigures[];
  /** The open story's rows only (and the active scene's). */
  parts: Part[];
  chapters: Chapter[];
  scenes: Scene[];
  activeStoryId: string | null;
  activeChapterId: string | null;
  activeSceneId: string | null;
}

export const emptyLibrary: LibraryState = {
  stories: [],
  figures: [],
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

// Worked out once per list: the sidebar, the dashboard and the editor's footer all ask after
// every change of the library.
const sceneWords = new WeakMap<Scene[], Map<string, number>>();
const figureIndex = new WeakMap<StoryFigures[], Map<string, StoryFigures>>();

/** Words per story: the sums over the live scenes of `scenes` (the open story's, on the page). */
export function wordsByStory(scenes: Scene[]): Map<string, number> {
  let byStory = sceneWords.get(scenes);
  if (!byStory) {
    byStory = new Map();
    for (const s of scenes) if (!s.deleted_at) byStory.set(s.story_id, (byStory.get(s.story_id) ?? 0) + (s.word_count ?? 0));
    sceneWords.set(scenes, byStory);
  }
  return byStory;
}

/** The core's figures by story id. */
export function figuresByStory(figures: StoryFigures[]): Map<string, StoryFigures> {
  let byId = figureIndex.get(figures);
  if (!byId) {
    byId = new Map(figures.map((f) => [f.id, f]));
    figureIndex.set(figures, byId);
  }
  return byId;
}

/** A story's words: the core's figure, or the sum over its scenes in memory before one came. */
export function storyWordCount(state: LibraryState, storyId: string): number {
  return figuresByStory(state.figures).get(storyId)?.words ?? wordsByStory(state.scenes).get(storyId) ?? 0;
}

/** Words of every story the core has figures for. */
export function libraryWordCount(state: LibraryState): number {
  let total = 0;
  for (const f of state.figures) total += f.words;
  return total;
}
