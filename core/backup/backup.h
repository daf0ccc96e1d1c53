#pragma once
// The backup archive: every live story of the library with its parts, chapters, scenes,
// characters, locations and world notes, as JSON files in a ZIP, and the restore that adds an
// archive's rows that the store does not have yet.
//
// Archive entries, in order: "stories.json", "chapters.json", "scenes.json", "meta.json"
// ({"exported_at", "version": 1}), then "parts.json", "characters.json", "locations.json" and
// "world_notes.json", "relationships.json" (an older archive has none), and last
// "kept_snapshots.json": the named snapshots of the archive's scenes (scene_versions rows with a
// name), which a version that does not know the entry passes by. Each is pretty-printed with two
// spaces and no final line end; records carry every column in column order. Every entry is
// DEFLATE-compressed and dated with the backup's time.
//
// Restore never overwrites: a row whose id exists is left as it is (INSERT OR IGNORE). Restored
// rows are "synced", stamped with the restore time as both `created_at` and `updated_at`. A kept
// snapshot comes back as it was saved (its time and name), and only one with a name.
// Not thread-safe: run on the thread that owns the store.
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/platform/file_system.h"
#include "core/store/records.h"

namespace velnor {

class Database;
class StoreContext;

struct BackupContent {
  std::vector<Story> stories;
  std::vector<Part> parts;
  std::vector<Chapter> chapters;
  std::vector<Scene> scenes;
  std::vector<Character> characters;
  std::vector<Location> locations;
  std::vector<WorldNote> worldNotes;
  std::vector<Relationship> relationships;
  std::vector<SceneVersion> keptSnapshots;
};

// Records read from each file of an archive (not the rows inserted).
struct RestoreCounts {
  int64_t stories = 0;
  int64_t parts = 0;
  int64_t chapters = 0;
  int64_t scenes = 0;
  int64_t characters = 0;
  int64_t locations = 0;
  int64_t worldNotes = 0;
  int64_t relationships = 0;
  int64_t keptSnapshots = 0;  // read; for restoreBackup, those it added
  // Of the stories, chapters and scenes read: the rows the restore added, and the records whose
  // id the store held already (left as they were). A record that is neither (no id, or refused
  // by a constraint) counts in no tally. checkBackup leaves these at 0.
  int64_t storiesAdded = 0;
  int64_t chaptersAdded = 0;
  int64_t scenesAdded = 0;
  int64_t storiesPresent = 0;
  int64_t chaptersPresent = 0;
  int64_t scenesPresent = 0;
};

// Every live story (archived ones too) and its live rows, and the kept snapshots of those scenes,
// read from the database.
BackupContent readLibrary(StoreContext& store);

// The archive's bytes, every entry dated `stamp`.
std::string buildBackup(const BackupContent& content, TimePoint stamp);

// "velnor-backup-" + the UTC date of `t` as YYYY-MM-DD + ".zip".
std::string backupFileName(TimePoint t);

// Reads the library, builds the archive with the store's clock and writes it whole to `path`
// through `files`: a failure leaves what the path held and no other file.
void exportBackup(StoreContext& store, const std::string& path, Files& files = systemFiles());

// What a restore reads at most, so that no archive can exhaust memory or time. Each stays well
// above what a backup of ours holds (a 50 MB cover is a 67 MB text; a 3,000,000-word library
// about 25 MB of scenes); `velnor-cli restore` can raise them.
struct RestoreLimits {
  uint64_t totalBytes = uint64_t{2048} << 20;  // every entry read, inflated, together
  uint64_t entryBytes = uint64_t{1024} << 20;  // one entry, inflated
  uint64_t stringBytes = uint64_t{512} << 20;  // one JSON text (a cover's data URL)
  int depth = 64;                              // lists and objects inside each other
  uint64_t values = 10'000'000;                // JSON values in all entries together
};

// Adds the archive's rows to the database in one transaction. Missing or unparsable entries
// count as empty lists. Stops with Error::format when the bytes are not a ZIP archive or an
// entry is damaged (nothing written), or when an entry holds JSON that is not a list; stops with
// Error::database when a statement fails (a chapter of a story that exists nowhere). What was
// inserted before the stop is kept. A chapter whose part exists neither in the store nor in the
// archive is restored without its part. An archive past one of `limits`, or with a whole number
// out of range (a word count above kMaxWordCount), stops with Error::format before any write,
// its message naming the entry ("The archive entry \"stories.json\" is larger than 1024 MB.").
RestoreCounts restoreBackup(Database& db, TimePoint restoreTime, const std::string& archiveBytes,
                            const RestoreLimits& limits = {});
// Reads every entry of an archive as restoreBackup does, with the same reader and `limits`, and
// writes nothing: the records of each list. Throws Error::format where restoreBackup would stop
// before writing, and when an entry is not a list or "stories.json" or "meta.json" is missing
// (an archive of ours always has them).
RestoreCounts checkBackup(const std::string& archiveBytes, const RestoreLimits& limits = {});
// Reads the file at `path` and restores it with the store's clock.
RestoreCounts restoreBackup(StoreContext& store, const std::string& path,
                            const RestoreLimits& limits = {});

// What was added, then what was there already when any was: "Restored 0 stories, 0 chapters
// and 0 scenes; 5 stories, 13 chapters and 321 scenes were already there."
std::string restoreMessage(const RestoreCounts& counts);

}  // namespace velnor
