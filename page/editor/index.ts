// The scene editor: what other screens may use.
export { SceneEditor } from './SceneEditor';
export { editorStore, useEditorStore, EditorStore } from './editor-store';
export type { EditorFlags } from './editor-store';
export { getActiveSceneEditor } from './active-editor';
export type { SceneEditorHandle } from './active-editor';
export { countWords, countWordsInHtml } from './count-words';
export { parseContent, serializeContent } from './content-format';
export { sceneSchema } from './extensions';
export { sceneSaves } from './backend';
export type { SceneSaves, SceneText } from './scene-saves';
export { useActiveStory } from './sources';
