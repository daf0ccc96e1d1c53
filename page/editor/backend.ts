// The editor's calls to the core, over the bridge.
import { call } from '@/lib/bridge';
import type { EditorBackend } from './scene-controller';

export const bridgeBackend: EditorBackend = {
  viewOpened: () => call('editor.viewOpened'),
  saveScene: (sceneId, content, wordCount) => call('editor.saveScene', { sceneId, content, wordCount }),
  openSession: (sceneId, storyId, baseline) => call('editor.openSession', { sceneId, storyId, baseline }),
  closeSession: (sessionId, wordCount) => call('editor.closeSession', { sessionId, wordCount }),
};
