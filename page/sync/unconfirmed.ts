// The hook between the editor and sync: the core is told which scenes hold text the editor has
// not had confirmed as stored, and a pulled change never replaces such a scene's text; the
// writer's text is pushed with the next cycle and meets the conflict dialog there.
//
// `holdScenes` is the whole contract. The held scenes are every scene in the page's record of
// unconfirmed text, plus the open scene while the editor holds typing not yet sent to a save.
// (The editor's modules are imported directly: this runs in the first chunk.)
import { sceneSaves } from '@/editor/backend';
import { editorStore } from '@/editor/editor-store';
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
    const held = sceneSaves.pending().map((p) => p.sceneId);
    if (sceneId && (isDirty || isSaving)) held.push(sceneId);
    holdScenes(held);
  };
  const stopEditor = editorStore.subscribe(report);
  const stopSaves = sceneSaves.subscribe(report);
  const stopLibrary = libraryMirror.subscribe(report);
  report();
  return () => {
    stopEditor();
    stopSaves();
    stopLibrary();
  };
}
