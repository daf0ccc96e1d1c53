// The hook between the editor and sync: the core is told which scenes hold text the editor has
// not had confirmed as stored, and a pulled change never replaces such a scene's text; the
// writer's text is pushed with the next cycle and meets the conflict dialog there.
//
// `holdScenes` is the whole contract. Until the editor reports its own per-scene record, the
// open scene counts while the editor store says its text is unsaved or being saved.
import { editorStore } from '@/editor';
import { libraryMirror, sync } from '@/lib/stores';

let last = '';

/** Tells the core the scenes whose text is unconfirmed (sent only when the set changes). */
export function holdScenes(ids: Iterable<string>): void {
  const list = [...new Set(ids)].sort();
  const key = list.join(',');
  if (key === last) return;
  last = key;
  sync.holdScenes(list).catch((error: Error) => console.error('[sync]', error.message));
}

/** Follows the editor store and the open scene; returns the function that stops following. */
export function followUnconfirmedText(): () => void {
  const report = () => {
    const { isDirty, isSaving } = editorStore.getState();
    const sceneId = libraryMirror.get().activeSceneId;
    holdScenes(sceneId && (isDirty || isSaving) ? [sceneId] : []);
  };
  const stopEditor = editorStore.subscribe(report);
  const stopLibrary = libraryMirror.subscribe(report);
  report();
  return () => {
    stopEditor();
    stopLibrary();
  };
}
