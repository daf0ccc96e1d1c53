#include "core/store/migrations.h"

#include <sodium.h>

#include <stdexcept>

namespace velnor {
namespace {

// Every statement says IF NOT EXISTS, so running this over a partly built database completes
// it. The two pragmas are also set by the connection before any migration runs (SQLite cannot
// switch to the write-ahead journal inside a transaction); here they are harmless repeats.
constexpr const char* kInitialSchema = R"sql(PRAGMA foreign_keys = ON;
PRAGMA journal_mode = WAL;

CREATE TABLE IF NOT EXISTS stories (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  genre TEXT,
  status TEXT DEFAULT 'drafting',
  synopsis TEXT,
  cover_image TEXT,
  target_words INTEGER,
  tags TEXT DEFAULT '[]',
  archived INTEGER DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  sync_status TEXT DEFAULT 'synced',
  server_updated_at TEXT
);

CREATE TABLE IF NOT EXISTS parts (
  id TEXT PRIMARY KEY,
  story_id TEXT NOT NULL REFERENCES stories(id),
  title TEXT NOT NULL,
  position INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  sync_status TEXT DEFAULT 'synced',
  server_updated_at TEXT
);

CREATE TABLE IF NOT EXISTS chapters (
  id TEXT PRIMARY KEY,
  story_id TEXT NOT NULL REFERENCES stories(id),
  part_id TEXT REFERENCES parts(id),
  title TEXT NOT NULL,
  status TEXT DEFAULT 'not_started',
  notes TEXT,
  position INTEGER NOT NULL DEFAULT 0,
  word_count INTEGER DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  sync_status TEXT DEFAULT 'synced',
  server_updated_at TEXT
);

CREATE TABLE IF NOT EXISTS scenes (
  id TEXT PRIMARY KEY,
  chapter_id TEXT NOT NULL REFERENCES chapters(id),
  story_id TEXT NOT NULL REFERENCES stories(id),
  title TEXT NOT NULL DEFAULT '',
  content TEXT,
  position INTEGER NOT NULL DEFAULT 0,
  pov_character_id TEXT,
  location_id TEXT,
  mood TEXT,
  timeline_date TEXT,
  notes TEXT,
  word_count INTEGER DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  sync_status TEXT DEFAULT 'synced',
  server_updated_at TEXT
);

CREATE TABLE IF NOT EXISTS scene_versions (
  id TEXT PRIMARY KEY,
  scene_id TEXT NOT NULL REFERENCES scenes(id),
  content TEXT,
  word_count INTEGER,
  saved_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS characters (
  id TEXT PRIMARY KEY,
  story_id TEXT NOT NULL REFERENCES stories(id),
  name TEXT NOT NULL,
  role TEXT,
  description TEXT,
  personality TEXT,
  backstory TEXT,
  notes TEXT,
  image TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  sync_status TEXT DEFAULT 'synced',
  server_updated_at TEXT
);

CREATE TABLE IF NOT EXISTS locations (
  id TEXT PRIMARY KEY,
  story_id TEXT NOT NULL REFERENCES stories(id),
  name TEXT NOT NULL,
  type TEXT,
  description TEXT,
  notes TEXT,
  image TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  sync_status TEXT DEFAULT 'synced',
  server_updated_at TEXT
);

CREATE TABLE IF NOT EXISTS world_notes (
  id TEXT PRIMARY KEY,
  story_id TEXT NOT NULL REFERENCES stories(id),
  title TEXT NOT NULL,
  category TEXT,
  content TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  sync_status TEXT DEFAULT 'synced',
  server_updated_at TEXT
);

CREATE TABLE IF NOT EXISTS writing_sessions (
  id TEXT PRIMARY KEY,
  scene_id TEXT NOT NULL,
  story_id TEXT NOT NULL,
  words_written INTEGER DEFAULT 0,
  started_at TEXT NOT NULL,
  ended_at TEXT
);

CREATE TABLE IF NOT EXISTS settings (
  key TEXT PRIMARY KEY,
  value TEXT
);

CREATE TABLE IF NOT EXISTS sync_meta (
  key TEXT PRIMARY KEY,
  value TEXT
);

CREATE INDEX IF NOT EXISTS idx_chapters_story_id ON chapters(story_id, position);
CREATE INDEX IF NOT EXISTS idx_scenes_chapter_id ON scenes(chapter_id, position);
CREATE INDEX IF NOT EXISTS idx_scenes_story_id ON scenes(story_id);
CREATE INDEX IF NOT EXISTS idx_scene_versions_scene_id ON scene_versions(scene_id, saved_at);
CREATE INDEX IF NOT EXISTS idx_characters_story_id ON characters(story_id);
CREATE INDEX IF NOT EXISTS idx_locations_story_id ON locations(story_id);
)sql";

// Every row of the synchronised tables goes out again at the next sync; the service treats a
// row it already has as an update, so nothing is duplicated.
constexpr const char* kForceResync = R"sql(UPDATE stories SET sync_status = 'pending_push';
UPDATE parts SET sync_status = 'pending_push';
UPDATE chapters SET sync_status = 'pending_push';
UPDATE scenes SET sync_status = 'pending_push';
UPDATE characters SET sync_status = 'pending_push';
UPDATE locations SET sync_status = 'pending_push';
UPDATE world_notes SET sync_status = 'pending_push';
)sql";

// The story's language tag; empty means the writer's own languages. Deleting the re-pull flag
// makes every device pull the whole account once more, so stories it pulled before this column
// existed get the value another device gave them.
constexpr const char* kStoryLanguage =
    R"sql(ALTER TABLE stories ADD COLUMN language TEXT DEFAULT '';
DELETE FROM settings WHERE key = 'resync_schema_v3';
)sql";

// A snapshot with a name is kept: the five-per-scene pruning passes it by. The conflict archive
// holds, on this device only, both versions of a record other than a scene settled in a sync
// conflict, for 90 days.
constexpr const char* kKeptVersions =
    R"sql(ALTER TABLE scene_versions ADD COLUMN name TEXT;
CREATE TABLE IF NOT EXISTS conflict_archive (
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  record_id TEXT NOT NULL,
  title TEXT NOT NULL,
  archived_at TEXT NOT NULL,
  local_version TEXT NOT NULL,
  cloud_version TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_conflict_archive_archived_at ON conflict_archive(archived_at);
)sql";

// A story's finishing date ('' for none) and the weekdays the writer writes on (a mask, Monday
// the lowest bit; 127 is every day), and a chapter's word target (0 for none). Deleting the
// re-pull flag brings other devices' values to rows pulled before these columns existed.
constexpr const char* kTargets = R"sql(ALTER TABLE stories ADD COLUMN deadline TEXT DEFAULT '';
ALTER TABLE stories ADD COLUMN writing_days INTEGER DEFAULT 127;
ALTER TABLE chapters ADD COLUMN target_words INTEGER DEFAULT 0;
DELETE FROM settings WHERE key = 'resync_schema_v3';
)sql";

// The comments on a scene's text: a JSON list of {id, text, created_at, resolved}; the marks in
// the text name them by id. Synchronised with the scene, so other devices re-pull.
constexpr const char* kSceneComments =
    R"sql(ALTER TABLE scenes ADD COLUMN comments TEXT DEFAULT '[]';
DELETE FROM settings WHERE key = 'resync_schema_v3';
)sql";

// The story's own bible fields (definitions on the story, values on each character and
// location, all JSON text) and the relationships between characters. Deleting the re-pull flag
// brings other devices' values and relationships to rows pulled before these existed.
constexpr const char* kBibleFields =
    R"sql(ALTER TABLE stories ADD COLUMN character_fields TEXT DEFAULT '[]';
ALTER TABLE stories ADD COLUMN location_fields TEXT DEFAULT '[]';
ALTER TABLE characters ADD COLUMN field_values TEXT DEFAULT '{}';
ALTER TABLE locations ADD COLUMN field_values TEXT DEFAULT '{}';
CREATE TABLE IF NOT EXISTS relationships (
  id TEXT PRIMARY KEY,
  story_id TEXT NOT NULL REFERENCES stories(id),
  from_character_id TEXT NOT NULL,
  to_character_id TEXT NOT NULL,
  kind TEXT NOT NULL,
  note TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  deleted_at TEXT,
  sync_status TEXT DEFAULT 'synced',
  server_updated_at TEXT
);
CREATE INDEX IF NOT EXISTS idx_relationships_story_id ON relationships(story_id);
DELETE FROM settings WHERE key = 'resync_schema_v3';
)sql";

// Each scene's revision status, "to_do" until the writer says otherwise, and the story's own
// status labels. Deleting the re-pull flag brings other devices' values to rows pulled before.
constexpr const char* kSceneStatus =
    R"sql(ALTER TABLE scenes ADD COLUMN status TEXT DEFAULT 'to_do';
ALTER TABLE stories ADD COLUMN scene_labels TEXT DEFAULT '[]';
DELETE FROM settings WHERE key = 'resync_schema_v3';
)sql";

}  // namespace

const std::vector<Migration>& standardMigrations() {
  static const std::vector<Migration> list = {
      {1, "initial_schema", kInitialSchema},
      {2, "force_resync_all_rows", kForceResync},
      {3, "story_language", kStoryLanguage},
      {4, "kept_versions", kKeptVersions},
      {5, "story_deadline_and_chapter_targets", kTargets},
      {6, "scene_comments", kSceneComments},
      {7, "bible_fields_and_relationships", kBibleFields},
      {8, "scene_status", kSceneStatus},
  };
  return list;
}

// Returns the raw digest bytes, not hexadecimal text, so a comparison with the ledger must be made
// on bytes. Equal text gives an equal digest on every machine.
std::vector<uint8_t> migrationChecksum(const std::string& sql) {
  // sodium_init returns 0 the first time, 1 when the library is already set up and a negative
  // value on failure. Testing for less than zero therefore allows this call before every digest.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  // The hash function writes straight into this buffer and does not check its size, so the vector
  // must have its full 32 bytes before the call.
  std::vector<uint8_t> digest(crypto_hash_sha256_BYTES);
  // The length is passed explicitly, so the string's terminating null is not hashed. The cast only
  // changes the pointer type from char to the unsigned char that libsodium expects.
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(sql.data()), sql.size());
  return digest;
}

}  // namespace velnor
