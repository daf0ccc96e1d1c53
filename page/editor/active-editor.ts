// The live editor of the open editor view, for the tools it hosts (find and replace, version
// history): they read and change the document through it. None while no editor view exists.
import type { Editor } from '@tiptap/core';

export interface SceneEditorHandle {
  editor: Editor;
  /** Puts an earlier version's HTML in place of the text, as one undoable step; saved as usual. */
  restore(html: string): void;
}

let active: SceneEditorHandle | null = null;

export function setActiveSceneEditor(handle: SceneEditorHandle | null): void {
  active = handle;
}

export function getActiveSceneEditor(): SceneEditorHandle | null {
  return active;
}
