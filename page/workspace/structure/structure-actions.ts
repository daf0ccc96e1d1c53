// What the navigator's buttons do, through the library store. Deletions ask first and act only
// on OK. Failures of the store are not reported on this panel.
import type { Chapter, Part, Scene } from '@/lib/records';
import { focusSceneWhenShown } from '@/lib/scene-focus';
import { library, libraryMirror } from '@/lib/stores';
import { confirmThen } from '@/ui';

function quietly(work: Promise<unknown>): void {
  work.catch((error: Error) => console.error('[structure]', error.message));
}

export function createChapter(storyId: string, partId: string | null): void {
  quietly(library.createChapter(storyId, partId));
}

export function createPart(storyId: string): void {
  quietly(library.createPart(storyId));
}

/** A new, untitled scene last in the chapter, opened at once with the caret in its text. */
export function createScene(storyId: string, chapterId: string): void {
  quietly(
    library.createScene(chapterId, storyId, '').then((scene) => {
      focusSceneWhenShown(scene.id);
      return library.setActiveScene(scene.id);
    }),
  );
}

export function openScene(sceneId: string): void {
  quietly(library.setActiveScene(sceneId));
}

/** Saves a part's new title; an empty or unchanged title is not saved. */
export function renamePart(part: Part, text: string): void {
  const title = text.trim();
  if (title && title !== part.title) quietly(library.updatePart(part.id, { title }));
}

/** Saves a scene's new title; an empty title is saved too (shown as "Untitled Scene"). */
export function renameScene(scene: Scene, text: string): void {
  const title = text.trim();
  if (title !== scene.title) quietly(library.updateScene(scene.id, { title }));
}

/** Saves a chapter's new title from its details; an empty or unchanged title is not saved. */
export function renameChapter(chapter: Chapter, text: string): boolean {
  const title = text.trim();
  if (!title || title === chapter.title) return false;
  quietly(library.updateChapter(chapter.id, { title }));
  return true;
}

export function deleteScene(scene: Scene): void {
  quietly(
    confirmThen('Delete this scene?', async () => {
      await library.deleteScene(scene.id);
      if (libraryMirror.get().activeSceneId === scene.id) await library.setActiveScene(null);
    }),
  );
}

export function deleteChapter(chapter: Chapter): void {
  quietly(
    confirmThen('Delete this chapter and all its scenes?', async () => {
      const before = libraryMirror.get();
      const open = before.activeSceneId;
      const held = open !== null && before.scenes.some((s) => s.id === open && s.chapter_id === chapter.id);
      await library.deleteChapter(chapter.id);
      if (held) await library.setActiveScene(null);
    }),
  );
}

export function deletePart(part: Part): void {
  quietly(
    confirmThen(`Delete part "${part.title}"? Chapters will become unassigned.`, () => library.deletePart(part.id)),
  );
}
