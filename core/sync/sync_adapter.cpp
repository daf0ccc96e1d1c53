#include "core/sync/sync_adapter.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/store/database.h"
#include "core/store/ids.h"
#include "core/store/key_value_repository.h"
#include "core/store/manuscript_repository.h"
#include "core/store/store_context.h"

namespace velnor::sync {
namespace {

struct TableColumns {
  std::string name;
  std::vector<std::string> columns;
};

// Every column of each synchronised table; a pulled row may set exactly these.
const std::vector<TableColumns>& tableColumns() {
  static const std::vector<TableColumns> kTables = {
      {"stories",
       {"id", "title", "genre", "status", "synopsis", "cover_image", "target_words", "tags",
        "archived", "created_at", "updated_at", "deleted_at", "sync_status", "server_updated_at"}},
      {"parts",
       {"id", "story_id", "title", "position", "created_at", "updated_at", "deleted_at",
        "sync_status", "server_updated_at"}},
      {"chapters",
       {"id", "story_id", "part_id", "title", "status", "notes", "position", "word_count",
        "created_at", "updated_at", "deleted_at", "sync_status", "server_updated_at"}},
      {"scenes",
       {"id", "chapter_id", "story_id", "title", "content", "position", "word_count",
        "pov_character_id", "location_id", "mood", "timeline_date", "notes", "created_at",
        "updated_at", "deleted_at", "sync_status", "server_updated_at"}},
      {"characters",
       {"id", "story_id", "name", "role", "description", "personality", "backstory", "notes",
        "image", "created_at", "updated_at", "deleted_at", "sync_status", "server_updated_at"}},
      {"locations",
       {"id", "story_id", "name", "type", "description", "notes", "image", "created_at",
        "updated_at", "deleted_at", "sync_status", "server_updated_at"}},
      {"world_notes",
       {"id", "story_id", "title", "category", "content", "created_at", "updated_at",
        "deleted_at", "sync_status", "server_updated_at"}},
  };
  return kTables;
}

const TableColumns* findTable(const std::string& name) {
  for (const auto& t : tableColumns())
    if (t.name == name) return &t;
  return nullptr;
}

std::string join(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? sep : "") + parts[i];
  return out;
}

Json columnValue(const Query& q, int col) {
  switch (q.columnType(col)) {
    case SQLITE_NULL:
      return nullptr;
    case SQLITE_INTEGER:
      return q.getInt(col);
    case SQLITE_FLOAT:
      return q.getDouble(col);
    default:
      return q.getText(col);
  }
}

SqlValue sqlValueOf(const Json& v) {
  if (v.is_null()) return nullptr;
  if (v.is_boolean()) return static_cast<int64_t>(v.get<bool>() ? 1 : 0);
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_unsigned()) return static_cast<int64_t>(v.get<uint64_t>());
  if (v.is_number_float()) return v.get<double>();
  if (v.is_string()) return v.get<std::string>();
  return v.dump();  // objects and lists are stored as their JSON text
}

bool truthy(const Json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) return !v.get<std::string>().empty();
  return false;
}

struct LocalRow {
  bool exists = false;
  std::string syncStatus;
  std::string updatedAt;
  std::optional<std::string> chapterId;
};

}  // namespace

const std::vector<std::string>& syncedTables() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> n;
    for (const auto& t : tableColumns()) n.push_back(t.name);
    return n;
  }();
  return kNames;
}

SyncAdapter::SyncAdapter(StoreContext& store, Logger log) : store_(store), log_(std::move(log)) {}

std::vector<SyncChange> SyncAdapter::getPendingChanges() {
  std::vector<SyncChange> out;
  Database& db = store_.database();
  for (const auto& table : tableColumns()) {
    auto q = db.query("SELECT " + join(table.columns, ", ") + " FROM " + table.name +
                      " WHERE sync_status = 'pending_push'");
    while (q.step()) {
      SyncChange c;
      c.table = table.name;
      for (size_t i = 0; i < table.columns.size(); ++i)
        c.data[table.columns[i]] = columnValue(q, static_cast<int>(i));
      c.id = c.data["id"].get<std::string>();
      c.updatedAt = c.data["updated_at"].is_string() ? c.data["updated_at"].get<std::string>() : "";
      c.operation = !c.data["deleted_at"].is_null()           ? "delete"
                    : !c.data["server_updated_at"].is_null() ? "update"
                                                              : "insert";
      out.push_back(std::move(c));
    }
  }
  return out;
}

ApplyOutcome SyncAdapter::applyServerChanges(const std::vector<SyncChange>& changes,
                                             const ApplyGuard& guard) {
  ApplyOutcome outcome;
  std::set<std::string> chapters;
  Database& db = store_.database();
  db.transaction([&] {
    for (const auto& change : changes) {
      // Each change writes with one statement, which SQLite undoes by itself when it fails, so a
      // failure costs that change only (no savepoint per row: they doubled the time of a pull).
      try {
        if (applyOne(change, guard, outcome, chapters)) ++outcome.applied;
      } catch (const std::exception& e) {
        ++outcome.failed;
        if (log_)
          log_("[sync-adapter] failed to apply " + change.table + "/" + change.operation + " " +
               change.id + ": " + e.what() + " " +
               change.data.dump(-1, ' ', false, Json::error_handler_t::replace).substr(0, 2000));
      }
    }
    // Totals of the chapters pulled scenes left or joined, as local moves and deletes keep them.
    for (const auto& chapterId : chapters) {
      try {
        db.transaction([&] { store_.manuscript().recalcChapterWordCount(chapterId); });
      } catch (const std::exception& e) {
        if (log_) log_("[sync-adapter] could not recount chapter " + chapterId + ": " + e.what());
      }
    }
  });
  if (outcome.failed > 0 && log_)
    log_("[sync-adapter] applyServerChanges: " + std::to_string(outcome.failed) + " of " +
         std::to_string(changes.size()) + " rows failed");
  return outcome;
}

bool SyncAdapter::applyOne(const SyncChange& change, const ApplyGuard& guard,
                           ApplyOutcome& outcome, std::set<std::string>& chapters) {
  const TableColumns* table = findTable(change.table);
  if (!table) throw Error::invalidArgument("Not a synchronised table: " + change.table);
  Database& db = store_.database();
  bool isScene = table->name == "scenes";

  LocalRow local;
  {
    auto q = db.query("SELECT sync_status, updated_at" + std::string(isScene ? ", chapter_id" : "") +
                      " FROM " + table->name + " WHERE id = ?1");
    q.bind(1, change.id);
    if (q.step()) {
      local.exists = true;
      local.syncStatus = q.isNull(0) ? "" : q.getText(0);
      local.updatedAt = q.isNull(1) ? "" : q.getText(1);
      if (isScene) local.chapterId = q.getOptText(2);
    }
  }

  if (local.exists) {
    bool changedSinceCollected = false;
    if (local.syncStatus == "pending_push") {
      auto it = guard.collected.find(change.id);
      changedSinceCollected = it == guard.collected.end() || it->second != local.updatedAt;
    }
    if (changedSinceCollected || (isScene && guard.held.count(change.id))) {
      outcome.kept.push_back(change.id);
      return false;
    }
  }

  if (change.operation == "delete") {
    if (!local.exists) return true;
    Json at = change.data.value("deleted_at", Json(nullptr));
    std::string deletedAt = at.is_string() ? at.get<std::string>() : nowIso(store_.clock());
    db.execute("UPDATE " + table->name +
                   " SET deleted_at = ?2, sync_status = 'synced' WHERE id = ?1",
               {change.id, deletedAt});
    if (local.chapterId) chapters.insert(*local.chapterId);
    return true;
  }

  // Column values in order: the bookkeeping first, then the row's own keys (which win).
  std::vector<std::string> names{"sync_status", "server_updated_at"};
  std::vector<SqlValue> values{std::string("synced"), change.updatedAt};
  auto put = [&](const std::string& name, SqlValue value) {
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) values[it - names.begin()] = std::move(value);
    else {
      names.push_back(name);
      values.push_back(std::move(value));
    }
  };
  for (const auto& [key, value] : change.data.items()) {
    if (key == "id") continue;
    auto col = std::find(table->columns.begin(), table->columns.end(), key);
    if (col == table->columns.end()) continue;
    if (key == "archived") put(*col, static_cast<int64_t>(truthy(value) ? 1 : 0));
    else if (key == "tags") put(*col, value.is_null() ? SqlValue(std::string("[]")) : sqlValueOf(value));
    else put(*col, sqlValueOf(value));
  }

  std::vector<SqlValue> bound{change.id};
  bound.insert(bound.end(), values.begin(), values.end());
  if (local.exists) {
    std::vector<std::string> sets;
    for (size_t i = 0; i < names.size(); ++i) sets.push_back(names[i] + " = ?" + std::to_string(i + 2));
    db.execute("UPDATE " + table->name + " SET " + join(sets, ", ") + " WHERE id = ?1", bound);
  } else {
    std::vector<std::string> marks{"?1"};
    for (size_t i = 0; i < names.size(); ++i) marks.push_back("?" + std::to_string(i + 2));
    db.execute("INSERT INTO " + table->name + " (id, " + join(names, ", ") + ") VALUES (" +
                   join(marks, ", ") + ")",
               bound);
  }

  if (isScene) {
    if (local.chapterId) chapters.insert(*local.chapterId);
    auto chapter = change.data.find("chapter_id");
    if (chapter != change.data.end() && chapter->is_string()) chapters.insert(chapter->get<std::string>());
  } else if (table->name == "chapters") {
    chapters.insert(change.id);
  }
  return true;
}

void SyncAdapter::updateCheckpoint(const std::string& checkpoint) {
  store_.keyValue().setMeta("last_pulled_at", checkpoint);
}

int SyncAdapter::markAsSynced(const std::map<std::string, PushedRow>& rows) {
  int marked = 0;
  if (rows.empty()) return 0;
  try {
    Database& db = store_.database();
    db.transaction([&] {
      for (const auto& [id, row] : rows) {
        if (!findTable(row.table)) continue;
        try {
          marked += static_cast<int>(
              db.execute("UPDATE " + row.table +
                             " SET sync_status = 'synced', server_updated_at = updated_at"
                             " WHERE id = ?1 AND updated_at = ?2",
                         {id, row.updatedAt}));
        } catch (const std::exception& e) {
          if (log_) log_(std::string("[sync-adapter] could not mark ") + id + " synced: " + e.what());
        }
      }
    });
  } catch (const std::exception& e) {
    if (log_) log_(std::string("[sync-adapter] markAsSynced failed: ") + e.what());
  }
  return marked;
}

}  // namespace velnor::sync
