// One record per table, as the core sends them: column names as keys, in column order.
// Nullable columns are `T | null`; a story's `tags` is a list and `archived` a boolean.

/** The five bookkeeping columns every synchronised table ends with. */
export interface SyncColumns {
  created_at: string;
  updated_at: string;
  deleted_at: string | null;
  sync_status: 'pending_push' | 'synced' | null;
  server_updated_at: string | null;
}

export type StoryStatus = 'idea' | 'drafting' | 'first_draft' | 'revising' | 'editing' | 'complete' | 'published';

export interface Story extends SyncColumns {
  id: string;
  title: string;
  genre: string | null;
  status: StoryStatus | string | null;
  synopsis: string | null;
  cover_image: string | null;
  target_words: number | null;
  tags: string[];
  archived: boolean;
  /** A language tag ("en-GB", "de", …); empty for the writer's own languages. */
  language: string;
  // The core always sends these three; a record made on the page before them may lack them.
  /** The finishing date as an ISO date ("2027-03-01"); empty for none. */
  deadline?: string;
  /** The weekdays written on: bit 0 Monday … bit 6 Sunday; 127 is every day. */
  writing_days?: number;
  /** The story's own character and location fields: JSON lists of BibleField. */
  character_fields?: string;
  location_fields?: string;
  /** The writer's own scene statuses as JSON text: [{ id, name, colour: "#rrggbb" }]. */
  scene_labels?: string;
}

/**
 * A story's card figures as the core works them out over its memory (`StoryFigures`): the page
 * never holds every scene of every story. `id` is the story's id.
 */
export interface StoryFigures {
  id: string;
  /** The live scenes' words. */
  words: number;
  scenes: number;
  chapters: number;
  parts: number;
  /** The latest `updated_at` of the story and its live rows. */
  last_update: string;
}

export interface Part extends SyncColumns {
  id: string;
  story_id: string;
  title: string;
  position: number;
}

export interface Chapter extends SyncColumns {
  id: string;
  story_id: string;
  part_id: string | null;
  title: string;
  status: string | null;
  notes: string | null;
  position: number;
  word_count: number | null;
  /** The chapter's word target; 0 (or absent) for none. */
  target_words?: number;
}

export interface Scene extends SyncColumns {
  id: string;
  chapter_id: string;
  story_id: string;
  title: string;
  /** Left out by the core for scenes outside the open story (see `LibraryStore`). */
  content?: string | null;
  position: number;
  pov_character_id: string | null;
  location_id: string | null;
  mood: string | null;
  timeline_date: string | null;
  notes: string | null;
  word_count: number | null;
  /** The comments on the text as a JSON list (see `page/editor/comments`); absent before them. */
  comments?: string | null;
  /** "to_do", "first_draft", "revised", "final" or one of the story's label ids; absent means to do. */
  status?: string;
}

export interface SceneVersion {
  id: string;
  scene_id: string;
  content: string | null;
  word_count: number | null;
  saved_at: string;
  // set for a kept snapshot, which is never pruned (e.g. the version a sync conflict did not keep)
  name: string | null;
}

// One settled sync conflict on a record other than a scene, kept on this device for 90 days.
export interface ArchivedConflictSummary {
  id: string;
  kind: 'story' | 'part' | 'chapter' | 'character' | 'location' | 'world note';
  recordId: string;
  title: string;
  archivedAt: string;
}
export interface ArchivedConflict extends ArchivedConflictSummary {
  localVersion: Record<string, unknown>;
  cloudVersion: Record<string, unknown>;
}

export interface Character extends SyncColumns {
  id: string;
  story_id: string;
  name: string;
  role: string | null;
  description: string | null;
  personality: string | null;
  backstory: string | null;
  notes: string | null;
  image: string | null;
  /** The story's own fields' values: a JSON object keyed by field id. */
  field_values?: string;
}

export interface Location extends SyncColumns {
  id: string;
  story_id: string;
  name: string;
  type: string | null;
  description: string | null;
  notes: string | null;
  image: string | null;
  field_values?: string;
}

export interface WorldNote extends SyncColumns {
  id: string;
  story_id: string;
  title: string;
  category: string | null;
  content: string | null;
}

/** Two characters of a story and how they stand to each other; the same from either end. */
export interface Relationship extends SyncColumns {
  id: string;
  story_id: string;
  from_character_id: string;
  to_character_id: string;
  kind: string;
  note: string;
}

export type BibleFieldKind = 'short_text' | 'long_text' | 'number' | 'date' | 'choice';

/** One of the story's own fields, as the core stores it on the story. */
export interface BibleField {
  id: string;
  name: string;
  kind: BibleFieldKind;
  options: string[];
}

/** A saved field set: preferences of this device. */
export interface BibleTemplate {
  id: string;
  name: string;
  character_fields: BibleField[];
  location_fields: BibleField[];
}

export interface WritingSession {
  id: string;
  scene_id: string;
  story_id: string;
  words_written: number | null;
  started_at: string;
  ended_at: string | null;
}

// ---- field maps the update operations accept (others are dropped by the core) ----

export type StoryFields = Partial<Pick<Story, 'title' | 'genre' | 'synopsis' | 'status' | 'target_words' | 'tags' | 'cover_image' | 'language' | 'deadline' | 'writing_days' | 'scene_labels'>>;
export type PartFields = Partial<Pick<Part, 'title'>>;
export type ChapterFields = Partial<Pick<Chapter, 'title' | 'status' | 'notes' | 'part_id' | 'position' | 'word_count' | 'target_words'>>;
export type SceneFields = Partial<
  Pick<Scene, 'title' | 'content' | 'notes' | 'mood' | 'timeline_date' | 'pov_character_id' | 'location_id' | 'word_count' | 'position' | 'chapter_id' | 'comments' | 'status'>
>;
export type CharacterFields = Partial<Pick<Character, 'name' | 'role' | 'description' | 'personality' | 'backstory' | 'notes' | 'image' | 'field_values'>>;
export type LocationFields = Partial<Pick<Location, 'name' | 'type' | 'description' | 'notes' | 'image' | 'field_values'>>;
export type RelationshipFields = Partial<Pick<Relationship, 'kind' | 'note'>>;
export type WorldNoteFields = Partial<Pick<WorldNote, 'title' | 'category' | 'content'>>;

// ---- preferences ----

export interface ExportSettings {
  includeCoverPage: boolean;
  titlePage: { showGenre: boolean };
  includeTableOfContents: boolean;
  header: { enabled: boolean; showStoryTitle: boolean; showGenre: boolean };
  footer: { showAuthorName: boolean; showPageNumber: boolean };
  showParts: boolean;
  sceneDetails: { enabled: boolean; showSceneName: boolean; showPovCharacter: boolean; showLocation: boolean; showTimeline: boolean };
  /** The Word document only: the open comments as Word comments on their words. */
  includeComments: boolean;
  /** The page of the Word document, the manuscript and the OpenDocument text; the PDF is always A4. */
  pageSize: PageSize;
  /** The manuscript's look: italics underlined in Courier ("classic") or kept in Times ("modern"). */
  manuscriptStyle: ManuscriptStyle;
  /** The print book (the "book" format); its own group of settings, not switches. */
  book: BookSettings;
}

export type BookTrimSize = '5x8' | '5.25x8' | '5.5x8.5' | '6x9' | '7x10' | 'a5' | 'b5';
export type BookFont = 'noto-serif' | 'liberation-serif' | 'dejavu-serif';
export interface BookSettings {
  trimSize: BookTrimSize;
  bodyFont: BookFont;
  /** Points, 10 to 13. */
  bodySize: number;
  chaptersOnRight: boolean;
  contentsPage: boolean;
}

export type PageSize = 'a4' | 'letter';
export type ManuscriptStyle = 'classic' | 'modern';

/** A set of export settings saved under a name, to pick again later (this device only). */
export interface ExportProfile {
  name: string;
  settings: ExportSettings;
}

export type Theme = 'light' | 'dark' | 'sepia';
export type EditorFont = 'serif' | 'sans' | 'mono';
export type EditorWidth = 'narrow' | 'medium' | 'wide' | 'full';

export interface AppSettings {
  author_name: string;
  theme: Theme;
  editor_font: EditorFont;
  editor_font_size: number;
  editor_line_spacing: number;
  editor_width: EditorWidth;
  auto_save_interval: number;
  daily_word_goal: number;
  data_directory: string;
  exportSettings: ExportSettings;
  /** The manuscript's contact block; all optional (the pen name is `author_name`). */
  manuscript_legal_name: string;
  /** Address lines separated by line feeds. */
  manuscript_address: string;
  manuscript_email: string;
  manuscript_phone: string;
  /** The print book's copyright page; empty prints the year and the author. */
  book_copyright: string;
  export_profiles: ExportProfile[];
  /** Spell checking on or off; the dictionaries chosen (none: the system's language and US English). */
  spellcheck_enabled: boolean;
  spellcheck_languages: string[];
  /** The writer's own words, accepted by every dictionary (this device only). */
  personal_dictionary: string[];
  /** Grammar and style checking in the editor (English stories only). */
  grammar_checking: boolean;
  /** The grammar checker's rules switched off for good, by rule name. */
  grammar_rules_off: string[];
}

export const defaultExportSettings: ExportSettings = {
  includeCoverPage: true,
  titlePage: { showGenre: true },
  includeTableOfContents: true,
  header: { enabled: true, showStoryTitle: true, showGenre: true },
  footer: { showAuthorName: true, showPageNumber: true },
  showParts: true,
  sceneDetails: { enabled: true, showSceneName: true, showPovCharacter: true, showLocation: true, showTimeline: true },
  includeComments: false,
  pageSize: 'a4',
  manuscriptStyle: 'classic',
  book: { trimSize: '6x9', bodyFont: 'noto-serif', bodySize: 11, chaptersOnRight: true, contentsPage: false },
};

export const defaultAppSettings: AppSettings = {
  author_name: '',
  theme: 'light',
  editor_font: 'serif',
  editor_font_size: 18,
  editor_line_spacing: 1.7,
  editor_width: 'medium',
  auto_save_interval: 800,
  daily_word_goal: 500,
  data_directory: '',
  exportSettings: defaultExportSettings,
  manuscript_legal_name: '',
  manuscript_address: '',
  manuscript_email: '',
  manuscript_phone: '',
  book_copyright: '',
  export_profiles: [],
  spellcheck_enabled: true,
  spellcheck_languages: [],
  personal_dictionary: [],
  grammar_checking: true,
  grammar_rules_off: [],
};

// ---- sync ----

export type SyncStatus = 'idle' | 'syncing' | 'synced' | 'conflict' | 'error' | 'offline' | 'update_required';

