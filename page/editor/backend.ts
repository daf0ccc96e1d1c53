// The editor's calls to the core, over the bridge, and the page's one record of scene saves.
import { call } from '@/lib/bridge';
import type { EditorBackend } from './scene-controller';
import { SceneSaves } from './scene-saves';

export const bridgeBackend: EditorBackend = {
  viewOpened: () => call('editor.viewOpened'),
  saveScene: (sceneId, content, wordCount) => call('editor.saveScene', { sceneId, content, wordCount }),
  openSession: (sceneId, storyId, baseline) => call('editor.openSession', { sceneId, storyId, baseline }),
  closeSession: (sessionId, wordCount) => call('editor.closeSession', { sessionId, wordCount }),
};

/** Every scene save of the page: editor views come and go, their unconfirmed text stays here. */
export const sceneSaves = new SceneSaves(bridgeBackend.saveScene);
