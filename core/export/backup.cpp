/*
 * Writes the whole library into a zip archive of JSON lists and reads such an archive back into
 * the database. For a backup, readLibrary gathers the records story by story and buildBackup turns
 * each kind into one entry. For a restore, each entry is parsed first, then a Restorer inserts the
 * records table by table inside one transaction, guided by Table constants that pair an entry's
 * name with its SQL and its columns. Rows whose id is already in the database are left as they
 * are, so a restore adds to a library and does not overwrite it.
 */
#include "core/export/backup.h"

#include <exception>
#include <optional>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/export/zip_archive.h"
#include "core/platform/files.h"
#include "core/store/database.h"
#include "core/store/manuscript_repository.h"
#include "core/store/store_context.h"
#include "core/store/story_bible_repository.h"

namespace velnor {
namespace {

template <class R>
std::string prettyList(const std::vector<R>& records) {
  Json list = Json::array();
  for (const R& r : records) list.push_back(toJson(r));
  // Text the database holds is UTF-8, but a damaged byte must not stop a backup.
  return list.dump(2, ' ', false, Json::error_handler_t::replace);
}

// A JSON value as a statement parameter: text as text, numbers as numbers, true/false as 1/0,
// lists and objects as their JSON text.
SqlValue sqlValueOf(const Json* v) {
  // A missing member and a JSON null both become SQL NULL, so an archive that lacks a column can
  // still be bound.
  if (!v || v->is_null()) return nullptr;
  if (v->is_boolean()) return static_cast<int64_t>(v->get<bool>() ? 1 : 0);
  if (v->is_number_integer()) return v->get<int64_t>();
  if (v->is_number_unsigned()) return static_cast<int64_t>(v->get<uint64_t>());
  if (v->is_number_float()) return v->get<double>();
  if (v->is_string()) return v->get<std::string>();
  return v->dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Gives null when `record` is not an object, which lets restore pass over a stray number or string
// in a list. The pointer leads into `record` and lives no longer than it does.
const Json* member(const Json& record, const char* key) {
  if (!record.is_object()) return nullptr;
  auto it = record.find(key);
  return it == record.end() ? nullptr : &*it;
}

// The page's notion of a truthy value.
bool truthy(const Json* v) {
  if (!v || v->is_null()) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number_integer()) return v->get<int64_t>() != 0;
  if (v->is_number_unsigned()) return v->get<uint64_t>() != 0;
  if (v->is_number_float()) {
    double d = v->get<double>();
    // `d == d` fails only for NaN, which therefore counts as false, just as 0 does.
    return d != 0 && d == d;
  }
  if (v->is_string()) return !v->get_ref<const std::string&>().empty();
  return true;  // lists and objects
}

// One entry of the archive as a list of records; nothing when the entry is missing or is not
// JSON (both count as an empty list).
std::optional<Json> readEntry(const ZipReader& zip, const char* name) {
  std::optional<std::string> text = zip.read(name);
  if (!text) return std::nullopt;
  // The `false` turns off exceptions, so a syntax error comes back as a discarded value instead of
  // ending the restore.
  Json parsed = Json::parse(*text, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

// A missing entry gives the shared empty list and so a count of 0, while readable JSON that is not
// an array throws. The reference may lead into `entry`, which must outlive its use.
const Json& listOf(const std::optional<Json>& entry, const char* name) {
  static const Json empty = Json::array();
  if (!entry) return empty;
  if (!entry->is_array())
    throw Error::format(std::string("\"") + name + "\" does not hold a list of records.");
  return *entry;
}

// What restore needs to know about one kind of record. The order of `columns` must follow the
// parameter numbers in `sql`, because binding goes by position alone. The highest parameter is the
// restore time, which fills both created_at and updated_at; sync_status is 'synced' whatever the
// record says.
struct Table {
  const char* file;
  const char* kind;  // for messages
  const char* sql;
  std::vector<const char*> columns;  // the record's members, bound ?1… in order
};

// Only ?1 to ?7 come from `columns`. restore binds the tags as ?8 and the archived flag as ?9
// itself, since both need converting, and the time then falls on ?10.
const Table kStories{
    "stories.json",
    "story",
    "INSERT OR IGNORE INTO stories (id, title, genre, status, synopsis, cover_image, "
    "target_words, tags, archived, created_at, updated_at, sync_status) VALUES "
    "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10, 'synced')",
    {"id", "title", "genre", "status", "synopsis", "cover_image", "target_words"}};
const Table kParts{"parts.json",
                   "part",
                   "INSERT OR IGNORE INTO parts (id, story_id, title, position, created_at, "
                   "updated_at, sync_status) VALUES (?1, ?2, ?3, ?4, ?5, ?5, 'synced')",
                   {"id", "story_id", "title", "position"}};
const Table kChapters{
    "chapters.json",
    "chapter",
    "INSERT OR IGNORE INTO chapters (id, story_id, part_id, title, status, notes, "
    "position, word_count, created_at, updated_at, sync_status) VALUES "
    "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9, 'synced')",
    {"id", "story_id", "part_id", "title", "status", "notes", "position", "word_count"}};
// Twelve columns, so the time is ?13. A column added here moves that number, and the SQL must
// change with it.
const Table kScenes{
    "scenes.json",
    "scene",
    "INSERT OR IGNORE INTO scenes (id, chapter_id, story_id, title, content, "
    "position, pov_character_id, location_id, mood, timeline_date, notes, "
    "word_count, created_at, updated_at, sync_status) VALUES (?1, ?2, ?3, ?4, ?5, "
    "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?13, 'synced')",
    {"id", "chapter_id", "story_id", "title", "content", "position", "pov_character_id",
     "location_id", "mood", "timeline_date", "notes", "word_count"}};
const Table kCharacters{"characters.json",
                        "character",
                        "INSERT OR IGNORE INTO characters (id, story_id, name, role, description, "
                        "personality, backstory, notes, image, created_at, updated_at, "
                        "sync_status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10, "
                        "'synced')",
                        {"id", "story_id", "name", "role", "description", "personality",
                         "backstory", "notes", "image"}};
const Table kLocations{"locations.json",
                       "location",
                       "INSERT OR IGNORE INTO locations (id, story_id, name, type, description, "
                       "notes, image, created_at, updated_at, sync_status) VALUES (?1, ?2, ?3, ?4, "
                       "?5, ?6, ?7, ?8, ?8, 'synced')",
                       {"id", "story_id", "name", "type", "description", "notes", "image"}};
const Table kWorldNotes{"world_notes.json",
                        "world note",
                        "INSERT OR IGNORE INTO world_notes (id, story_id, title, category, "
                        "content, created_at, updated_at, sync_status) VALUES (?1, ?2, ?3, ?4, "
                        "?5, ?6, ?6, 'synced')",
                        {"id", "story_id", "title", "category", "content"}};

// Inserts records as rows, one table per call. All rows of a restore share the one time given at
// construction, and `db_` must outlive the object.
class Restorer {
 public:
  Restorer(Database& db, std::string now) : db_(db), now_(std::move(now)) {}

  // Inserts every record of `list`; returns how many were read.
  int64_t restore(const Table& table, const Json& list) {
    for (const Json& record : list) {
      // A record without a text id cannot be a row of ours; it is read (and counted) but
      // never becomes a row with an empty key.
      const Json* id = member(record, "id");
      if (!id || !id->is_string() || id->get_ref<const std::string&>().empty()) continue;
      Query q = db_.query(table.sql);
      int index = 1;
      for (const char* column : table.columns) q.bind(index++, valueFor(table, record, column));
      // Tables are told apart by address, so the constants themselves must be passed. A copy of
      // kStories would miss these two bindings, and the time would land on ?8.
      if (&table == &kStories) {
        q.bind(index++, tagsText(member(record, "tags")));
        q.bind(index++, static_cast<int64_t>(truthy(member(record, "archived")) ? 1 : 0));
      }
      // `index` now stands one past the last value bound: 5 for parts with their four columns, 10
      // for stories with seven and the two extra.
      q.bind(index, now_);
      try {
        q.run();
      } catch (const Error& e) {
        // The database's own message does not say which record was at fault, so its kind and id
        // are put in front.
        throw Error::database(std::string("Restore stopped at the ") + table.kind + " \"" +
                              id->get<std::string>() + "\": " + e.what());
      }
    }
    // Skipped records and those whose id already exists are counted too, so the number can be
    // higher than that of the rows added.
    return static_cast<int64_t>(list.size());
  }

 private:
  SqlValue valueFor(const Table& table, const Json& record, const char* column) {
    SqlValue v = sqlValueOf(member(record, column));
    // A chapter may name a part that exists neither here nor in the archive (older backups
    // carried no parts): it comes back without its part rather than stopping the restore.
    if (&table == &kChapters && std::string_view(column) == "part_id" &&
        std::holds_alternative<std::string>(v) && !partExists(std::get<std::string>(v)))
      return nullptr;
    return v;
  }

  // Parts are restored before chapters, so this finds the library's own parts as well as those
  // just inserted in the same transaction.
  bool partExists(const std::string& id) {
    Query q = db_.query("SELECT 1 FROM parts WHERE id = ?1");
    q.bind(1, id);
    return q.step();
  }

  // The column holds the list as compact JSON text. A missing value, or one that is not a list,
  // becomes "[]" and not NULL.
  static std::string tagsText(const Json* tags) {
    if (!tags || !tags->is_array()) return "[]";
    return tags->dump(-1, ' ', false, Json::error_handler_t::replace);
  }

  Database& db_;
  std::string now_;
};

}  // namespace

BackupContent readLibrary(StoreContext& store) {
  BackupContent out;
  ManuscriptRepository& manuscript = store.manuscript();
  StoryBibleRepository& bible = store.storyBible();
  out.stories = manuscript.getStories();
  auto append = [](auto& to, auto&& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  };
  // Everything else is reached through its story, so a story that getStories leaves out stays out
  // of the backup with all its records.
  for (const Story& s : out.stories) {
    append(out.parts, manuscript.getParts(s.id));
    append(out.chapters, manuscript.getChapters(s.id));
    append(out.scenes, manuscript.getScenesOfStory(s.id));
    append(out.characters, bible.getCharacters(s.id));
    append(out.locations, bible.getLocations(s.id));
    append(out.worldNotes, bible.getWorldNotes(s.id));
  }
  return out;
}

std::string buildBackup(const BackupContent& content, TimePoint stamp) {
  ZipWriter zip(stamp);
  // The entry names must equal the `file` names of the Table constants: restoreBackup takes a name
  // it cannot find for an empty list and reports no error.
  zip.add("stories.json", prettyList(content.stories));
  zip.add("chapters.json", prettyList(content.chapters));
  zip.add("scenes.json", prettyList(content.scenes));
  // restoreBackup does not read this entry, so raising the version changes nothing in how an
  // archive is restored.
  Json meta = Json::object();
  meta["exported_at"] = formatIso(stamp);
  meta["version"] = 1;
  zip.add("meta.json", meta.dump(2));
  zip.add("parts.json", prettyList(content.parts));
  zip.add("characters.json", prettyList(content.characters));
  zip.add("locations.json", prettyList(content.locations));
  zip.add("world_notes.json", prettyList(content.worldNotes));
  return zip.finish();
}

std::string backupFileName(TimePoint t) {
  // The first ten characters of the ISO time are the date, as YYYY-MM-DD.
  return "velnor-backup-" + formatIso(t).substr(0, 10) + ".zip";
}

void exportBackup(StoreContext& store, const std::string& path) {
  BackupContent content = readLibrary(store);
  // The archive is complete in memory before the file is written, so a failure while reading the
  // library or building the zip leaves `path` untouched.
  writeWholeFile(path, buildBackup(content, store.clock().now()));
}

RestoreCounts restoreBackup(Database& db, TimePoint restoreTime, const std::string& archiveBytes) {
  ZipReader zip(archiveBytes);
  // Every entry is read before anything is written, so a damaged archive changes nothing.
  std::optional<Json> stories = readEntry(zip, kStories.file);
  std::optional<Json> parts = readEntry(zip, kParts.file);
  std::optional<Json> chapters = readEntry(zip, kChapters.file);
  std::optional<Json> scenes = readEntry(zip, kScenes.file);
  std::optional<Json> characters = readEntry(zip, kCharacters.file);
  std::optional<Json> locations = readEntry(zip, kLocations.file);
  std::optional<Json> worldNotes = readEntry(zip, kWorldNotes.file);

  RestoreCounts counts;
  Restorer restorer(db, formatIso(restoreTime));
  std::exception_ptr stopped;
  // One transaction makes a large restore fast; a failure still keeps the rows inserted before
  // it, so the work done is committed and the failure reported afterwards.
  db.transaction([&] {
    try {
      // Stories go before parts, parts before chapters and chapters before scenes, so that the row
      // a story_id, part_id or chapter_id names is there first. listOf runs as each table's turn
      // comes: if characters.json holds an object, the four tables before it are already in and
      // stay.
      counts.stories = restorer.restore(kStories, listOf(stories, kStories.file));
      counts.parts = restorer.restore(kParts, listOf(parts, kParts.file));
      counts.chapters = restorer.restore(kChapters, listOf(chapters, kChapters.file));
      counts.scenes = restorer.restore(kScenes, listOf(scenes, kScenes.file));
      counts.characters = restorer.restore(kCharacters, listOf(characters, kCharacters.file));
      counts.locations = restorer.restore(kLocations, listOf(locations, kLocations.file));
      counts.worldNotes = restorer.restore(kWorldNotes, listOf(worldNotes, kWorldNotes.file));
    } catch (...) {
      stopped = std::current_exception();
    }
  });
  // After a failure the caller gets the exception and no counts, although the rows inserted before
  // it remain.
  if (stopped) std::rethrow_exception(stopped);
  return counts;
}

RestoreCounts restoreBackup(StoreContext& store, const std::string& path) {
  // Reading the file first means that a wrong path fails before the database is asked for.
  std::string bytes = readWholeFile(path);
  return restoreBackup(store.database(), store.clock().now(), bytes);
}

std::string restoreMessage(const RestoreCounts& c) {
  // Parts, characters, locations and world notes are restored and counted as well, but the message
  // leaves them out.
  return "Restored " + std::to_string(c.stories) + " stories, " + std::to_string(c.chapters) +
         " chapters, " + std::to_string(c.scenes) + " scenes.";
}

}  // namespace velnor
