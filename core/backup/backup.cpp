#include "core/backup/backup.h"

#include <cmath>
#include <exception>
#include <istream>
#include <optional>
#include <set>
#include <string>

#include "core/archive/zip_archive.h"
#include "core/base/error.h"
#include "core/base/json.h"
#include "core/base/numbers.h"
#include "core/base/sql_value.h"
#include "core/platform/files.h"
#include "core/store/database.h"
#include "core/store/manuscript_repository.h"
#include "core/store/snapshot_repository.h"
#include "core/store/store_context.h"
#include "core/store/story_bible_repository.h"
#include "core/store/table_catalogue.h"
#include "core/text/text.h"

namespace velnor {
namespace {

template <class R>
std::string prettyList(const std::vector<R>& records) {
  Json list = Json::array();
  for (const R& r : records) list.push_back(toJson(r));
  // Text the database holds is UTF-8, but a damaged byte must not stop a backup.
  return list.dump(2, ' ', false, Json::error_handler_t::replace);
}

// Archives are read into std::map-backed JSON: a record's members are found in logarithmic time
// however many it has (the ordered flavour searches linearly, which made parsing quadratic).
using RestoreJson = nlohmann::json;

const RestoreJson* member(const RestoreJson& record, const char* key) {
  if (!record.is_object()) return nullptr;
  auto it = record.find(key);
  return it == record.end() ? nullptr : &*it;
}

// One entry of the archive, inflated as it is parsed and held to the limits; nothing when the
// entry is missing or is not JSON (both count as an empty list).
std::optional<RestoreJson> readEntry(const ZipReader& zip, const char* name,
                                     const RestoreLimits& limits, uint64_t& values) {
  std::unique_ptr<std::streambuf> buffer = zip.stream(name, limits.entryBytes);
  if (!buffer) return std::nullopt;
  std::istream in(buffer.get());
  auto fail = [&](const std::string& what) {
    return Error::format(std::string("The archive entry \"") + name + "\" " + what);
  };
  auto callback = [&](int depth, RestoreJson::parse_event_t event, RestoreJson& parsed) {
    using E = RestoreJson::parse_event_t;
    if (event == E::object_start || event == E::array_start) {
      // `depth` counts the containers around this one.
      if (depth + 1 > limits.depth)
        throw fail("is nested deeper than " + std::to_string(limits.depth) + " levels.");
    }
    if ((event == E::key || event == E::value) && parsed.is_string() &&
        parsed.get_ref<const std::string&>().size() > limits.stringBytes)
      throw fail("holds a text larger than " + megabytes(limits.stringBytes) + ".");
    if (event == E::value || event == E::object_start || event == E::array_start) {
      if (++values > limits.values)
        throw fail("holds more than " + std::to_string(limits.values) + " values.");
    }
    return true;
  };
  RestoreJson parsed = RestoreJson::parse(in, callback, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

const RestoreJson& listOf(const std::optional<RestoreJson>& entry, const char* name) {
  static const RestoreJson empty = RestoreJson::array();
  if (!entry) return empty;
  if (!entry->is_array())
    throw Error::format(std::string("\"") + name + "\" does not hold a list of records.");
  return *entry;
}

// A table the archive carries, and the statement that restores one of its records.
struct Table {
  const char* file;
  const char* kind;  // for messages
  const CatalogueTable* columns;
  std::vector<const char*> members;  // the record's members a row takes, bound ?1… in order
  std::string sql;
};

// A restored row takes every column from its record but the bookkeeping ones: it is "synced",
// stamped with the restore time (the last parameter) as both `created_at` and `updated_at`.
Table restoring(const char* file, const char* kind, const char* table) {
  Table out{file, kind, &catalogueTable(table), {}, {}};
  std::string names, marks;
  for (const CatalogueColumn& c : out.columns->columns) {
    if (c.bookkeeping) continue;
    out.members.push_back(c.name.c_str());
    names += c.name + ", ";
    marks += "?" + std::to_string(out.members.size()) + ", ";
  }
  std::string now = "?" + std::to_string(out.members.size() + 1);
  out.sql = "INSERT OR IGNORE INTO " + out.columns->name + " (" + names +
            "created_at, updated_at, sync_status) VALUES (" + marks + now + ", " + now +
            ", 'synced')";
  return out;
}

// What a member must be to go into its column (core/store/table_catalogue.h).
SqlKind kindOf(const Table& table, const char* column) {
  const CatalogueColumn* c = table.columns->column(column);
  return c ? c->kind : SqlKind::Any;
}

// A record without a text id cannot be a row of ours; it is read (and counted) but never
// becomes a row with an empty key.
const RestoreJson* idOf(const RestoreJson& record) {
  const RestoreJson* id = member(record, "id");
  if (!id || !id->is_string() || id->get_ref<const std::string&>().empty()) return nullptr;
  return id;
}

const Table kStories = restoring("stories.json", "story", "stories");
const Table kParts = restoring("parts.json", "part", "parts");
const Table kChapters = restoring("chapters.json", "chapter", "chapters");
const Table kScenes = restoring("scenes.json", "scene", "scenes");
const Table kCharacters = restoring("characters.json", "character", "characters");
const Table kLocations = restoring("locations.json", "location", "locations");
const Table kWorldNotes = restoring("world_notes.json", "world note", "world_notes");
const Table kRelationships = restoring("relationships.json", "relationship", "relationships");

// Kept snapshots are this device's own rows, not synchronised: no bookkeeping, and they keep the
// time they were saved at.
constexpr const char* kKeptSnapshotsFile = "kept_snapshots.json";
constexpr const char* kKeptSnapshotColumns[] = {"id",         "scene_id", "content",
                                                "word_count", "saved_at", "name"};

// A record that can be a kept snapshot: text id, scene, time and a name that is not empty.
bool isKeptSnapshot(const RestoreJson& record) {
  for (const char* key : {"id", "scene_id", "saved_at", "name"}) {
    const RestoreJson* v = member(record, key);
    if (!v || !v->is_string() || v->get_ref<const std::string&>().empty()) return false;
  }
  return true;
}

void checkKeptSnapshots(const RestoreJson& list) {
  const CatalogueTable& table = catalogueTable("scene_versions");
  for (const RestoreJson& record : list) {
    if (!isKeptSnapshot(record)) continue;
    for (const char* column : kKeptSnapshotColumns) {
      const RestoreJson* v = member(record, column);
      if (!v) continue;
      try {
        checkSqlValue(*v, table.column(column)->kind, column);
      } catch (const Error& e) {
        throw Error::format("The snapshot \"" + member(record, "id")->get<std::string>() +
                            "\" in \"" + kKeptSnapshotsFile + "\" cannot be restored: " + e.what() +
                            ".");
      }
    }
  }
}

int64_t restoreKeptSnapshots(Database& db, const RestoreJson& list) {
  const CatalogueTable& table = catalogueTable("scene_versions");
  int64_t added = 0;
  for (const RestoreJson& record : list) {
    if (!isKeptSnapshot(record)) continue;
    Query q = db.query(
        "INSERT OR IGNORE INTO scene_versions (id, scene_id, content, word_count, saved_at, name)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    int index = 1;
    static const RestoreJson kMissing;
    for (const char* column : kKeptSnapshotColumns) {
      const RestoreJson* v = member(record, column);
      q.bind(index++, toSqlValue(v ? *v : kMissing, table.column(column)->kind, column));
    }
    added += q.run() > 0 ? 1 : 0;
  }
  return added;
}

// Every member a row takes must fit its column (core/base/sql_value.h), and a word count must
// be one a scene can have (else the chapter's total breaks): anything else stops the restore
// before any write.
void checkRecords(const Table& table, const RestoreJson& list) {
  for (const RestoreJson& record : list) {
    const RestoreJson* id = idOf(record);
    if (!id) continue;
    for (const char* column : table.members) {
      const RestoreJson* v = member(record, column);
      if (!v) continue;
      SqlKind kind = kindOf(table, column);
      std::string problem;
      try {
        checkSqlValue(*v, kind, column);
        if (std::string_view(column) == "word_count" && !v->is_null()) {
          int64_t n = std::get<int64_t>(toSqlValue(*v, kind, column));
          if (n < 0 || n > kMaxWordCount) problem = "out of range";
        }
      } catch (const Error& e) {
        // A whole number past 64 bits, or a float beyond them, is out of range; the rest is
        // told as the conversion tells it.
        bool pastRange =
            kind == SqlKind::Whole && v->is_number() &&
            (!v->is_number_float() || std::trunc(v->get<double>()) == v->get<double>() ||
             !std::isfinite(v->get<double>()));
        problem = pastRange ? "out of range" : e.what();
      }
      if (problem.empty()) continue;
      std::string where = std::string("The ") + table.kind + " \"" + id->get<std::string>() +
                          "\" in \"" + table.file + "\" ";
      if (problem == "out of range")
        throw Error::format(where + "holds a number out of range in \"" + column + "\".");
      throw Error::format(where + "cannot be restored: " + problem + ".");
    }
  }
}

class Restorer {
 public:
  Restorer(Database& db, std::string now) : db_(db), now_(std::move(now)) {}

  struct Tally {
    int64_t read = 0;
    int64_t added = 0;
    int64_t present = 0;  // records whose id the table held already
  };

  // Inserts every record of `list`.
  Tally restore(const Table& table, const RestoreJson& list) {
    Tally tally;
    tally.read = static_cast<int64_t>(list.size());
    const std::string exists =
        std::string("SELECT 1 FROM ") + table.columns->name + " WHERE id = ?1";
    for (const RestoreJson& record : list) {
      const RestoreJson* id = idOf(record);
      if (!id) continue;
      Query q = db_.query(table.sql);
      int index = 1;
      for (const char* column : table.members) q.bind(index++, valueFor(table, record, column));
      q.bind(index, now_);
      try {
        if (q.run() > 0) {
          ++tally.added;
          continue;
        }
      } catch (const Error& e) {
        throw Error::database(std::string("Restore stopped at the ") + table.kind + " \"" +
                              id->get<std::string>() + "\": " + e.what());
      }
      // Ignored: because the row is there already, or because a constraint refused it.
      Query present = db_.query(exists);
      present.bind(1, id->get<std::string>());
      if (present.step()) ++tally.present;
    }
    return tally;
  }

  // The chapters whose restored scenes' counts were taken from their text.
  const std::set<std::string>& recountedChapters() const { return recountedChapters_; }

 private:
  SqlValue valueFor(const Table& table, const RestoreJson& record, const char* column) {
    const RestoreJson* given = member(record, column);
    // A scene's count is counted again from its text, as a save would count it: the backup may
    // come from a version that counted by an older rule.
    if (&table == &kScenes && std::string_view(column) == "word_count") {
      const RestoreJson* content = member(record, "content");
      if (content && content->is_string()) {
        if (const RestoreJson* chapter = member(record, "chapter_id");
            chapter && chapter->is_string())
          recountedChapters_.insert(chapter->get<std::string>());
        return static_cast<int64_t>(countWords(content->get_ref<const std::string&>()));
      }
    }
    // A backup made before a column existed lacks its member: the row gets the column's default,
    // as the rows of the database got it when the column was added.
    if (!given) {
      if (const CatalogueColumn* c = table.columns->column(column);
          c && c->addedIn > 1 && c->byDefault)
        return *c->byDefault;
    }
    // Checked before anything was written (checkRecords): this cannot fail.
    static const RestoreJson kMissing;
    SqlValue v = toSqlValue(given ? *given : kMissing, kindOf(table, column), column);
    // A chapter may name a part that exists neither here nor in the archive (older backups
    // carried no parts): it comes back without its part rather than stopping the restore.
    if (&table == &kChapters && std::string_view(column) == "part_id" &&
        std::holds_alternative<std::string>(v) && !partExists(std::get<std::string>(v)))
      return nullptr;
    return v;
  }

  bool partExists(const std::string& id) {
    Query q = db_.query("SELECT 1 FROM parts WHERE id = ?1");
    q.bind(1, id);
    return q.step();
  }

  Database& db_;
  std::string now_;
  std::set<std::string> recountedChapters_;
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
  for (const Story& s : out.stories) {
    append(out.parts, manuscript.getParts(s.id));
    append(out.chapters, manuscript.getChapters(s.id));
    append(out.scenes, manuscript.getScenesOfStory(s.id));
    append(out.characters, bible.getCharacters(s.id));
    append(out.locations, bible.getLocations(s.id));
    append(out.worldNotes, bible.getWorldNotes(s.id));
    append(out.relationships, bible.getRelationships(s.id));
  }
  std::set<std::string> scenes;
  for (const Scene& s : out.scenes) scenes.insert(s.id);
  for (SceneVersion& v : store.snapshots().getKeptVersions())
    if (scenes.count(v.scene_id)) out.keptSnapshots.push_back(std::move(v));
  return out;
}

std::string buildBackup(const BackupContent& content, TimePoint stamp) {
  ZipWriter zip(stamp);
  zip.add("stories.json", prettyList(content.stories));
  zip.add("chapters.json", prettyList(content.chapters));
  zip.add("scenes.json", prettyList(content.scenes));
  Json meta = Json::object();
  meta["exported_at"] = formatIso(stamp);
  meta["version"] = 1;
  zip.add("meta.json", meta.dump(2));
  zip.add("parts.json", prettyList(content.parts));
  zip.add("characters.json", prettyList(content.characters));
  zip.add("locations.json", prettyList(content.locations));
  zip.add("world_notes.json", prettyList(content.worldNotes));
  zip.add("relationships.json", prettyList(content.relationships));
  zip.add(kKeptSnapshotsFile, prettyList(content.keptSnapshots));
  return zip.finish();
}

std::string backupFileName(TimePoint t) {
  return "velnor-backup-" + formatIso(t).substr(0, 10) + ".zip";
}

void exportBackup(StoreContext& store, const std::string& path, Files& files) {
  BackupContent content = readLibrary(store);
  writeWholeFile(path, buildBackup(content, store.clock().now()), files);
}

namespace {

const Table* const kTables[] = {&kStories,    &kParts,     &kChapters,   &kScenes,
                                &kCharacters, &kLocations, &kWorldNotes, &kRelationships};

// Every entry read and checked against `limits`, in kTables' order and the kept snapshots last;
// nothing written.
std::vector<std::optional<RestoreJson>> readArchive(const ZipReader& zip,
                                                    const RestoreLimits& limits) {
  // The declared sizes bound what is inflated (each entry is held to its own), so the total is
  // known before anything is inflated.
  uint64_t declared = 0;
  for (const Table* t : kTables) declared += zip.declaredSize(t->file).value_or(0);
  declared += zip.declaredSize(kKeptSnapshotsFile).value_or(0);
  if (declared > limits.totalBytes)
    throw Error::format("The archive's entries are larger than " + megabytes(limits.totalBytes) +
                        " together.");
  uint64_t values = 0;
  std::vector<std::optional<RestoreJson>> entries;
  for (const Table* t : kTables) {
    entries.push_back(readEntry(zip, t->file, limits, values));
    // An entry that is not a list stops the restore where it is met, as it always has.
    if (entries.back() && entries.back()->is_array()) checkRecords(*t, *entries.back());
  }
  entries.push_back(readEntry(zip, kKeptSnapshotsFile, limits, values));
  if (entries.back() && entries.back()->is_array()) checkKeptSnapshots(*entries.back());
  return entries;
}

}  // namespace

RestoreCounts checkBackup(const std::string& archiveBytes, const RestoreLimits& limits) {
  ZipReader zip(archiveBytes);
  if (!zip.declaredSize("stories.json") || !zip.declaredSize("meta.json"))
    throw Error::format("The archive is not a Velnor backup.");
  std::vector<std::optional<RestoreJson>> entries = readArchive(zip, limits);
  RestoreCounts counts;
  int64_t* countOf[] = {&counts.stories,    &counts.parts,        &counts.chapters,
                        &counts.scenes,     &counts.characters,   &counts.locations,
                        &counts.worldNotes, &counts.relationships};
  for (std::size_t i = 0; i < std::size(kTables); ++i) {
    if (i == 0 && !entries[0]) throw Error::format("\"stories.json\" cannot be read.");
    *countOf[i] = static_cast<int64_t>(listOf(entries[i], kTables[i]->file).size());
  }
  counts.keptSnapshots =
      static_cast<int64_t>(listOf(entries[std::size(kTables)], kKeptSnapshotsFile).size());
  return counts;
}

RestoreCounts restoreBackup(Database& db, TimePoint restoreTime, const std::string& archiveBytes,
                            const RestoreLimits& limits) {
  ZipReader zip(archiveBytes);
  const Table* const* tables = kTables;
  // Every entry is read and checked before anything is written, so a damaged or hostile archive
  // changes nothing.
  std::vector<std::optional<RestoreJson>> entries = readArchive(zip, limits);

  RestoreCounts counts;
  int64_t* countOf[] = {&counts.stories,    &counts.parts,        &counts.chapters,
                        &counts.scenes,     &counts.characters,   &counts.locations,
                        &counts.worldNotes, &counts.relationships};
  auto tallyInto = [&counts](const Table& table, const Restorer::Tally& tally) {
    if (&table == &kStories) {
      counts.storiesAdded = tally.added;
      counts.storiesPresent = tally.present;
    } else if (&table == &kChapters) {
      counts.chaptersAdded = tally.added;
      counts.chaptersPresent = tally.present;
    } else if (&table == &kScenes) {
      counts.scenesAdded = tally.added;
      counts.scenesPresent = tally.present;
    }
  };
  Restorer restorer(db, formatIso(restoreTime));
  std::exception_ptr stopped;
  // One transaction makes a large restore fast; a failure still keeps the rows inserted before
  // it, so the work done is committed and the failure reported afterwards.
  db.transaction([&] {
    try {
      for (std::size_t i = 0; i < std::size(kTables); ++i) {
        Restorer::Tally tally = restorer.restore(*tables[i], listOf(entries[i], tables[i]->file));
        *countOf[i] = tally.read;
        tallyInto(*tables[i], tally);
      }
      // The totals of chapters whose scenes were counted again, as recalcChapterWordCount sums.
      for (const std::string& chapterId : restorer.recountedChapters())
        db.execute(
            "UPDATE chapters SET word_count = (SELECT COALESCE(SUM(MIN(MAX(word_count, 0), ?2)), 0)"
            " FROM scenes WHERE chapter_id = ?1 AND deleted_at IS NULL) WHERE id = ?1",
            {chapterId, kMaxWordCount});
      counts.keptSnapshots =
          restoreKeptSnapshots(db, listOf(entries[std::size(kTables)], kKeptSnapshotsFile));
    } catch (...) {
      stopped = std::current_exception();
    }
  });
  if (stopped) std::rethrow_exception(stopped);
  return counts;
}

RestoreCounts restoreBackup(StoreContext& store, const std::string& path,
                            const RestoreLimits& limits) {
  std::string bytes = readWholeFile(path);
  return restoreBackup(store.database(), store.clock().now(), bytes, limits);
}

std::string restoreMessage(const RestoreCounts& c) {
  auto three = [](int64_t stories, int64_t chapters, int64_t scenes) {
    return std::to_string(stories) + " stories, " + std::to_string(chapters) + " chapters and " +
           std::to_string(scenes) + " scenes";
  };
  std::string out = "Restored " + three(c.storiesAdded, c.chaptersAdded, c.scenesAdded);
  if (c.storiesPresent + c.chaptersPresent + c.scenesPresent > 0)
    out +=
        "; " + three(c.storiesPresent, c.chaptersPresent, c.scenesPresent) + " were already there";
  return out + ".";
}

}  // namespace velnor
