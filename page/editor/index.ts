// The scene editor: what other screens may use.
export { editorStore, useEditorStore, EditorStore } from './editor-store';
export type { EditorFlags } from './editor-store';

// Placeholder until the scene editor view lands: renders nothing.
export function SceneEditor(): null {
  return null;
}
