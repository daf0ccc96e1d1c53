// Every bridge method and event, in one place. The host's dispatcher lists the same names
// (host/bridge/methods.cpp). Records travel with their column names as keys.
import type { StorePatch } from '../store-mirror';
import type {
  ArchivedConflict,
  ArchivedConflictSummary,
  AppSettings,
  BibleField,
  BibleTemplate,
  Chapter,
  ChapterFields,
  Character,
  CharacterFields,
  Location,
  LocationFields,
  Part,
  PartFields,
  Relationship,
  RelationshipFields,
  Scene,
  SceneFields,
  SceneVersion,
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

/** Scene text a close could not save, kept beside the database for the next start. */
export interface RecoveredScene {
  sceneId: string;
  title?: string;
  content: string;
  wordCount: number;
}

export type QuotaState = 'none' | 'met' | 'past_deadline' | 'rest_day' | 'quota';

export interface DailyQuota {
  state: QuotaState;
  /** Today's quota, fixed at local midnight; 0 unless `state` is 'quota'. */
  words_per_day: number;
  words_today: number;
  writing_days_left: number;
  words_left: number;
  deadline: string;
}

export interface HistoryDay {
  date: string;
  /** Words written that day on this device. */
  words: number;
  /** The story's words at the end of that day, walked back from its words now. */
  total: number;
}

export interface BridgeMethods {
  // --- application ---
  'app.info': { params: NoParams; result: AppInfo };
  'app.closeReady': { params: NoParams; result: null };

  // --- closing: signs of life, a kept window, text kept for the next start ---
  'app.closePending': { params: NoParams; result: null };
  'app.closeCancelled': { params: NoParams; result: null };
  'recovery.read': { params: NoParams; result: RecoveredScene[] };
  'recovery.write': { params: { scenes: RecoveredScene[] }; result: null };
  'recovery.discard': { params: NoParams; result: null };

  // --- host services ---
  'dialog.alert': { params: { message: string }; result: null };
  'dialog.confirm': { params: { message: string }; result: boolean };
  'dialog.prompt': { params: { message: string; initial?: string }; result: string | null };
  'dialog.open': { params: { filters?: FileFilter[]; place?: 'backups' }; result: string | null };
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
  /** The last context menu the engine asked for: `word` is the misspelt word under it, if any. */
  'test.lastContextMenu': { params: NoParams; result: { serial: number; word: string; editable: boolean } };
  'test.holdWorkerOf': { params: { method: string }; result: null };
  'test.releaseWorkers': { params: NoParams; result: null };
  /** Every file write fails at `step` with `errno` (ENOSPC unless given); no step clears it. Answers the failures so far. */
  'test.failFiles': { params: { step?: 'open' | 'write' | 'flush' | 'rename' | 'remove'; errno?: number }; result: number };
  'test.rollingBackup': { params: NoParams; result: string | null };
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
  'library.createPart': { params: { storyId: string; title: string | null }; result: Part };
  'library.updatePart': { params: { id: string; fields: PartFields }; result: null };
  'library.deletePart': { params: { id: string }; result: null };
  'library.reorderParts': { params: { storyId: string; ids: string[] }; result: null };
  'library.createChapter': { params: { storyId: string; partId: string | null; title: string | null }; result: Chapter };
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
  /** Every story's live scenes per status, by story id; every built-in status and label, zeros too. */
  'library.sceneStatusCounts': { params: NoParams; result: Record<string, Record<string, number>> };
  // --- splitting and merging scenes (the library events bring the rows) ---
  'scene.split': { params: { sceneId: string; before: string; after: string; title: string }; result: { newSceneId: string } };
  'scene.undoSplit': { params: { sceneId: string; newSceneId: string; content: string }; result: null };
  'scene.mergeWithNext': { params: { sceneId: string }; result: { mergedSceneId: string; content: string; wordCount: number } };
  'scene.undoMerge': { params: { sceneId: string; mergedSceneId: string; content: string }; result: null };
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
  // --- story bible views and corkboard ---
  /** Every note of the category moves to the trimmed new name, in one transaction; the count moved. */
  'bible.createRelationship': {
    params: { storyId: string; fields: { from_character_id: string; to_character_id: string; kind: string; note?: string } };
    result: Relationship;
  };
  'bible.updateRelationship': { params: { id: string; fields: RelationshipFields }; result: null };
  'bible.deleteRelationship': { params: { id: string }; result: null };
  /** The whole list of the story's own fields; one left out is removed and its values cleared. */
  'bible.setFields': { params: { storyId: string; table: 'characters' | 'locations'; fields: Array<Partial<BibleField>> }; result: BibleField[] };
  'bible.templates': { params: NoParams; result: BibleTemplate[] };
  'bible.saveTemplate': { params: { template: Partial<BibleTemplate> & { name: string } }; result: BibleTemplate };
  'bible.deleteTemplate': { params: { id: string }; result: null };
  'bible.templateFromStory': { params: { storyId: string; name: string }; result: BibleTemplate };
  'bible.applyTemplate': { params: { storyId: string; templateId: string }; result: null };
  'bible.exportName': { params: { storyId: string; format: 'docx' | 'pdf' }; result: string };
  'bible.export': { params: { storyId: string; format: 'docx' | 'pdf'; path: string }; result: null };
  'bible.renameCategory': { params: { from: string; to: string }; result: number };
  /** A picked picture read whole by the core, as a data URL. */
  'bible.readImage': { params: { path: string }; result: string };
  'corkboard.drop': {
    params: { sceneId: string; target: { kind: 'card' | 'chapter-area'; id: string } };
    result: Array<{ op: string; id: string; parent?: string | null; order?: string[] }>;
  };
  // --- settings --- (each change also arrives as a 'settings' event)
  'settings.snapshot': { params: NoParams; result: StorePatch };
  'settings.load': { params: NoParams; result: null };
  'settings.update': { params: { settings: Partial<AppSettings> }; result: null };
  /** The dictionaries shipped ("en-GB"…), and whether the writer's own words can reach the checker. */
  'spelling.dictionaries': { params: NoParams; result: { languages: string[]; canAddWords: boolean } };
  /** Applies the preferences (and the session's ignored words) for the open story. */
  'spelling.apply': { params: { storyId: string | null; ignored: string[] }; result: { languages: string[]; enabled: boolean } };
  /** Replaces the misspelt word the last context menu was opened on. */
  'spelling.replace': { params: { word: string }; result: null };
  // --- sync --- (the status, tokens and conflicts are the core's own; no token reaches the page)
  'sync.snapshot': { params: NoParams; result: StorePatch };
  'sync.login': { params: { email: string; password: string }; result: { view: 'verify' | 'signedIn' } };
  'sync.register': { params: { email: string; password: string; displayName: string }; result: null };
  'sync.verifyEmailCode': { params: { code: string }; result: null };
  'sync.resendVerification': { params: NoParams; result: null };
  'sync.cancelVerification': { params: NoParams; result: null };
  'sync.signOut': { params: NoParams; result: null };
  // never tells whether the address has an account
  'sync.requestPasswordReset': { params: { email: string }; result: null };
  // the mailed code and a new password: every session ends, this device is signed in
  'sync.resetPassword': { params: { email: string; code: string; password: string }; result: null };
  // the other sessions end; this one stays
  'sync.changePassword': { params: { currentPassword: string; newPassword: string }; result: null };
  'sync.signOutEverywhere': { params: NoParams; result: null };
  // `email` is the address typed to confirm; the device signs out and keeps its library
  'sync.deleteAccount': { params: { email: string }; result: null };
  'sync.syncNow': { params: NoParams; result: null };
  // settled false: the cloud version changed since it was shown; the conflict stays with the new one
  'sync.resolveConflict': { params: { id: string; winner: 'local' | 'server' }; result: { settled: boolean } };
  // this device's archive of settled conflicts on records other than scenes (90 days), newest first
  'sync.conflictArchive': { params: NoParams; result: ArchivedConflictSummary[] };
  'sync.conflictArchiveEntry': { params: { id: string }; result: ArchivedConflict };
  // "Keep both" for a scene: the other version's new scene, or null when the conflict stayed open.
  'sync.keepBoth': { params: { id: string }; result: { sceneId: string | null } };
  'sync.holdScenes': { params: { ids: string[] }; result: null };
  'sync.openLegalPage': { params: { page: 'terms' | 'privacy' | 'refund' | 'license' }; result: null };
  // --- statistics --- (on the writer's local calendar days; storyId null: every story)
  'stats.getWordsWrittenToday': { params: { storyId: string | null }; result: number };
  'stats.getWritingStreak': { params: { storyId: string | null }; result: number };
  /** The story's daily quota now (rules in core/stats/daily_quota.h); `wordsNow` is its words now. */
  'stats.quota': { params: { storyId: string; wordsNow: number }; result: DailyQuota };
  /** Every local day from the first session on this device to today, oldest first. */
  'stats.history': { params: { storyId: string; wordsNow: number }; result: HistoryDay[] };
  'stats.heatmap': {
    params: { storyId: string | null };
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
  // --- cross-scene search and version history --- (the search reads the active story in memory)
  'search.scenes': { params: { query: string }; result: SceneSearchResult[] };
  'history.getSceneVersions': { params: { sceneId: string }; result: SceneVersion[] };
  // A named snapshot of the text as the editor holds it; kept until removed.
  'history.takeSnapshot': { params: { sceneId: string; name: string; content: string; wordCount: number }; result: SceneVersion };
  'history.removeSnapshot': { params: { versionId: string }; result: null };
  // Keeps the current text as a snapshot first, then gives the version to put in place.
  'history.restoreVersion': {
    params: { sceneId: string; versionId: string; content: string; wordCount: number };
    result: { version: SceneVersion; before: SceneVersion };
  };
  // --- export and backup --- (paths come from a save or open dialog of this run)
  'export.suggestedName': {
    params: { format: ExportFormatId | 'backup'; storyId?: string };
    result: string;
  };
  /** Without `chapterIds` every chapter goes out; an empty list is refused. */
  'export.run': { params: { storyId: string; format: ExportFormatId; path: string; chapterIds?: string[] }; result: null };
  /** The story's live chapters in export order, to choose which go out. */
  'export.chapters': { params: { storyId: string }; result: ExportChapter[] };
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
      /** Records read per list; the message says what was added and what was there already. */
      message: string;
    };
  };
  // --- manuscript import --- (the path comes from the open dialog; one new story, all or nothing)
  'library.importManuscript': {
    params: { path: string };
    result: {
      storyId: string;
      title: string;
      parts: number;
      chapters: number;
      scenes: number;
      words: number;
      /** "Imported 1 story: 12 chapters, 48 scenes, 98,412 words." and what was left out */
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

export interface SceneSearchResult {
  sceneId: string;
  /** "Untitled Scene" when the scene has none. */
  title: string;
  /** Empty when the chapter is not known. */
  chapterTitle: string;
  /** Empty when only the title matched. */
  excerpt: string;
}

export type ExportFormatId = 'txt' | 'docx' | 'pdf' | 'book' | 'epub' | 'manuscript' | 'md' | 'odt';

export interface ExportChapter {
  id: string;
  title: string;
  /** Empty when the chapter has no part. */
  partTitle: string;
}

export interface SpellingMenuRequest {
  x: number;
  y: number;
  word: string;
  suggestions: string[];
}

export interface BridgeEvents {
  app: { closeRequested?: boolean; unattended?: boolean };
  library: StorePatch;
  bible: StorePatch;
  settings: StorePatch;
  sync: StorePatch;
  editor: StorePatch;
  /** The context menu was asked for over a misspelt word in the text (CSS pixels in the window). */
  'spelling.menu': SpellingMenuRequest;
  update:
    | { event: 'Started'; contentLength: number }
    | { event: 'Progress'; chunkLength: number }
    | { event: 'Finished' };
}
