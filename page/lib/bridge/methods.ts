// Every bridge method and event, in one place. The host's dispatcher lists the same names
// (host/bridge/methods.cpp). Records travel with their column names as keys.
import type { StorePatch } from '../store-mirror';

export interface AppInfo {
  name: string;
  version: string;
  description: string;
}

export interface FileFilter {
  name: string;
  extensions: string[];
}

type NoParams = undefined;

export interface BridgeMethods {
  // --- application ---
  'app.info': { params: NoParams; result: AppInfo };
  'app.closeReady': { params: NoParams; result: null };

  // --- host services ---
  'dialog.alert': { params: { message: string }; result: null };
  'dialog.confirm': { params: { message: string }; result: boolean };
  'dialog.open': { params: { filters?: FileFilter[] }; result: string | null };
  'dialog.save': { params: { defaultPath?: string; filters?: FileFilter[] }; result: string | null };
  'fs.readFile': { params: { path: string }; result: string /* base64 */ };
  'fs.writeFile': { params: { path: string; base64: string }; result: null };
  'fs.writeTextFile': { params: { path: string; text: string }; result: null };
  'shell.openInBrowser': { params: { url: string }; result: null };
  'process.restart': { params: NoParams; result: null };

  // --- test switch (only registered when the host runs with VELNOR_RECORD_SERVICES=1) ---
  'test.scriptAnswers': { params: { answers: Array<boolean | string | null> }; result: null };
  'test.recorded': { params: NoParams; result: Array<{ kind: string; text: string }> };
  'test.advanceClock': { params: { ms: number }; result: string };
  'test.window': {
    params: { width?: number; height?: number };
    result: { title: string; objectName: string; width: number; height: number; minWidth: number; minHeight: number; maxWidth: number; maxHeight: number };
  };

  // --- library ---
  // --- story bible ---
  // --- settings ---
  // --- sync ---
  // --- statistics ---
  // --- editor ---
  'editor.viewOpened': { params: NoParams; result: null };
  'editor.saveScene': {
    params: { sceneId: string; content: string; wordCount: number };
    result: { chapterWordCount: number; snapshotTaken: boolean };
  };
  'editor.openSession': { params: { sceneId: string; storyId: string; baseline: number }; result: string };
  'editor.closeSession': { params: { sessionId: string; wordCount: number }; result: number };
  // --- export and backup ---
}

export interface BridgeEvents {
  app: { closeRequested?: boolean };
  library: StorePatch;
  bible: StorePatch;
  settings: StorePatch;
  sync: StorePatch;
  editor: StorePatch;
}
