// Every bridge method and event, in one place. The host's dispatcher lists the same names
// (host/bridge/methods.cpp). Records travel with their column names as keys.
import type { StorePatch } from '../store-mirror';
import type {
  AppSettings,
  Chapter,
  ChapterFields,
  Character,
  CharacterFields,
  Location,
  LocationFields,
  Part,
  PartFields,
  Scene,
  SceneFields,
  Story,
  StoryFields,
  SyncStatus,
  WorldNote,
  WorldNoteFields,
} from '../records';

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

  // --- library --- (each change also arrives as a 'library' event)
  'library.snapshot': { params: NoParams; result: StorePatch };
  'library.loadStories': { params: NoParams; result: null };
  'library.loadStructure': { params: { storyId: string }; result: null };
  'library.createStory': { params: { title: string; genre?: string | null; synopsis?: string | null }; result: Story };
  'library.updateStory': { params: { id: string; fields: StoryFields }; result: null };
  'library.deleteStory': { params: { id: string }; result: null };
  'library.archiveStory': { params: { id: string; archived: boolean }; result: null };
  'library.createPart': { params: { storyId: string; title: string }; result: Part };
  'library.updatePart': { params: { id: string; fields: PartFields }; result: null };
  'library.deletePart': { params: { id: string }; result: null };
  'library.reorderParts': { params: { storyId: string; ids: string[] }; result: null };
  'library.createChapter': { params: { storyId: string; partId: string | null; title: string }; result: Chapter };
  'library.updateChapter': { params: { id: string; fields: ChapterFields }; result: null };
  'library.deleteChapter': { params: { id: string }; result: null };
  'library.reorderChapters': { params: { storyId: string; ids: string[] }; result: null };
  'library.createScene': { params: { chapterId: string; storyId: string; title?: string }; result: Scene };
  'library.updateScene': { params: { id: string; fields: SceneFields }; result: null };
  'library.deleteScene': { params: { id: string }; result: null };
  'library.reorderScenes': { params: { chapterId: string; ids: string[] }; result: null };
  'library.setActiveStory': { params: { id: string | null }; result: null };
  'library.setActiveChapter': { params: { id: string | null }; result: null };
  'library.setActiveScene': { params: { id: string | null }; result: null };
  'library.updateSceneWordCount': { params: { sceneId: string; words: number }; result: number };
  // --- story bible --- (each change also arrives as a 'bible' event)
  'bible.snapshot': { params: NoParams; result: StorePatch };
  'bible.load': { params: { storyId: string }; result: null };
  'bible.createCharacter': { params: { storyId: string; fields: CharacterFields & { name: string } }; result: Character };
  'bible.updateCharacter': { params: { id: string; fields: CharacterFields }; result: null };
  'bible.deleteCharacter': { params: { id: string }; result: null };
  'bible.createLocation': { params: { storyId: string; fields: LocationFields & { name: string } }; result: Location };
  'bible.updateLocation': { params: { id: string; fields: LocationFields }; result: null };
  'bible.deleteLocation': { params: { id: string }; result: null };
  'bible.createWorldNote': { params: { storyId: string; fields: WorldNoteFields & { title: string } }; result: WorldNote };
  'bible.updateWorldNote': { params: { id: string; fields: WorldNoteFields }; result: null };
  'bible.deleteWorldNote': { params: { id: string }; result: null };
  // --- settings --- (each change also arrives as a 'settings' event)
  'settings.snapshot': { params: NoParams; result: StorePatch };
  'settings.load': { params: NoParams; result: null };
  'settings.update': { params: { settings: Partial<AppSettings> }; result: null };
  // --- sync --- (fields only; the tokens can be set but are never sent to the page)
  'sync.snapshot': { params: NoParams; result: StorePatch };
  'sync.setStatus': { params: { status: SyncStatus }; result: null };
  'sync.setUser': { params: { user: Record<string, unknown> | null }; result: null };
  'sync.setTokens': { params: { accessToken: string | null; refreshToken: string | null }; result: null };
  'sync.clearAuth': { params: NoParams; result: null };
  'sync.setPendingCount': { params: { count: number }; result: null };
  'sync.setConflicts': { params: { conflicts: unknown[] }; result: null };
  'sync.setLastSyncedAt': { params: { at: string | null }; result: null };
  // --- statistics --- (on the writer's local calendar days)
  'stats.getWordsWrittenToday': { params: { storyId: string }; result: number };
  'stats.getWritingStreak': { params: { storyId: string }; result: number };
  'stats.heatmap': {
    params: { storyId: string };
    result: {
      today: string;
      days_active: number;
      words_total: number;
      /** 52 weeks of 7 days, column by column, Sunday first; days after today are `future`. */
      cells: Array<{ date: string; words: number; future: boolean }>;
    };
  };
  // --- structure --- (a drop in the navigator; the core runs the library operations it calls for)
  'structure.drop': {
    params: {
      dragged: { kind: 'chapter' | 'scene'; id: string };
      target: { kind: 'chapter' | 'scene' | 'chapter-area' | 'part-area'; id: string };
    };
    result: Array<{ op: string; id: string; parent?: string | null; order?: string[] }>;
  };
  // --- library covers --- (the core reads the picked file and stores it as a data URL)
  'library.setCoverFromFile': { params: { storyId: string; path: string }; result: string };
  // --- editor ---
  'editor.viewOpened': { params: NoParams; result: null };
  'editor.saveScene': {
    params: { sceneId: string; content: string; wordCount: number };
    result: { chapterWordCount: number; snapshotTaken: boolean };
  };
  'editor.openSession': { params: { sceneId: string; storyId: string; baseline: number }; result: string };
  'editor.closeSession': { params: { sessionId: string; wordCount: number }; result: number };
  // --- export and backup --- (paths come from a save or open dialog of this run)
  'export.suggestedName': {
    params: { format: ExportFormatId | 'backup'; storyId?: string };
    result: string;
  };
  'export.run': { params: { storyId: string; format: ExportFormatId; path: string }; result: null };
  'backup.export': { params: { path: string }; result: null };
  'backup.restore': {
    params: { path: string };
    result: {
      stories: number;
      chapters: number;
      scenes: number;
      parts: number;
      characters: number;
      locations: number;
      worldNotes: number;
      /** "Restored N stories, N chapters, N scenes." */
      message: string;
    };
  };
  // --- updates --- (progress arrives as 'update' events while downloadAndInstall runs)
  'update.check': {
    params: NoParams;
    result: { available: boolean; version: string; currentVersion: string; notes: string | null; date: string | null } | null;
  };
  'update.downloadAndInstall': { params: { version: string }; result: null };
}

export type ExportFormatId = 'txt' | 'docx' | 'pdf' | 'epub' | 'manuscript';

export interface BridgeEvents {
  app: { closeRequested?: boolean };
  library: StorePatch;
  bible: StorePatch;
  settings: StorePatch;
  sync: StorePatch;
  editor: StorePatch;
  update:
    | { event: 'Started'; contentLength: number }
    | { event: 'Progress'; chunkLength: number }
    | { event: 'Finished' };
}
