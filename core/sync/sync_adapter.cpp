#include "core/sync/sync_adapter.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/base/json_parse.h"
#include "core/base/json_text.h"
#include "core/base/sql_value.h"
#include "core/store/database.h"
#include "core/store/ids.h"
#include "core/store/key_value_repository.h"
#include "core/store/manuscript_repository.h"
#include "core/store/store_context.h"
#include "core/store/synced_schema.h"
#include "core/sync/wire.h"
#include "core/text/text.h"

namespace velnor::sync {
namespace {

// Whether a column still holds the default it was added with (or NULL, which a row written
// before the column existed may hold).
bool holdsDefault(const Query& q, int col, const SqlValue& value) {
  if (q.isNull(col)) return true;
  if (const auto* text = std::get_if<std::string>(&value))
    return q.columnType(col) == SQLITE_TEXT && q.getTextView(col) == *text;
  if (const auto* whole = std::get_if<int64_t>(&value))
    return q.columnType(col) == SQLITE_INTEGER && q.getInt(col) == *whole;
  return false;
}

struct LocalRow {
  bool exists = false;
  std::string syncStatus;
  std::string updatedAt;
  std::optional<std::string> storyId;
  std::optional<std::string> chapterId;
  std::optional<std::string> partId;
};

// The row's parent in its own story: a chapter's part, a scene's chapter.
struct Parent {
  const char* table = nullptr;
  const char* column = nullptr;
};

Parent parentOf(const std::string& table) {
  if (table == "chapters") return {"parts", "part_id"};
  if (table == "scenes") return {"chapters", "chapter_id"};
  return {};
}

// A text member of a pulled row; nothing when it is missing or not text.
std::optional<std::string> textMember(const Json& data, const char* key) {
  auto it = data.find(key);
  if (it == data.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::string> storyOf(Database& db, const char* table, const std::string& id) {
  auto q = db.query(std::string("SELECT story_id FROM ") + table + " WHERE id = ?1");
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  return q.getOptText(0);
}

// Ids are unique across the synchronised tables: a pulled row that takes the id of a row of
// another table would make that row's children point at it.
void checkIdIsFree(Database& db, const std::string& table, const std::string& id) {
  for (const auto& other : syncedSchema()) {
    if (other.name == table) continue;
    auto q = db.query("SELECT 1 FROM " + other.name + " WHERE id = ?1");
    q.bind(1, id);
    if (q.step()) throw Error::invalidArgument("Its id is already a row of " + other.name);
  }
}

// A row stays in its story, and its parent (a chapter's part, a scene's chapter) is in the same
// story: otherwise the row's text would be read by neither story. The parent is looked up here,
// where an earlier row of the same pull has already been written.
void checkStory(Database& db, const std::string& table, const SyncChange& change,
                const LocalRow& local) {
  std::optional<std::string> story = textMember(change.data, "story_id");
  if (!change.data.contains("story_id")) story = local.storyId;
  if (!story) return;  // the row cannot be written without one
  if (local.exists && local.storyId && *local.storyId != *story)
    throw Error::invalidArgument("It belongs to story " + *local.storyId +
                                 " here and cannot move to story " + *story);
  Parent parent = parentOf(table);
  if (!parent.column) return;
  std::optional<std::string> parentId = change.data.contains(parent.column)
                                            ? textMember(change.data, parent.column)
                                        : table == "scenes" ? local.chapterId
                                                            : local.partId;
  if (!parentId) return;
  std::optional<std::string> parentStory = storyOf(db, parent.table, *parentId);
  if (parentStory && *parentStory != *story)
    throw Error::invalidArgument(std::string("Its ") + (table == "scenes" ? "chapter " : "part ") +
                                 *parentId + " belongs to story " + *parentStory + ", not story " +
                                 *story);
}

}  // namespace

const std::vector<std::string>& syncedTables() {
  return syncedTableNames();
}

// The logger may be empty, which is why each use tests it first.
SyncAdapter::SyncAdapter(StoreContext& store, Logger log) : store_(store), log_(std::move(log)) {}

bool PendingCursor::done() const {
  return table >= syncedSchema().size();
}

std::vector<SyncChange> SyncAdapter::getPendingChanges() {
  std::vector<SyncChange> out;
  PendingCursor cursor;
  while (!cursor.done()) collectPending(cursor, out, SIZE_MAX);
  for (auto& c : out) c.data = parseJson(c.dataText, "A row's data");
  return out;
}

void SyncAdapter::collectPending(PendingCursor& cursor, std::vector<SyncChange>& out,
                                 size_t maxRows) {
  Database& db = store_.database();
  size_t taken = 0;
  while (!cursor.done() && taken < maxRows) {
    const SyncedTable& table = syncedSchema()[cursor.table];
    // A table the service has not announced stays pending until one that knows it is reached.
    if (cursor.leaveOut.count(table.name)) {
      ++cursor.table;
      cursor.afterRow = 0;
      continue;
    }
    // By rowid, so a collection in pieces reads each row once whatever changes between them.
    auto q = db.query("SELECT rowid, " + table.columnList + " FROM " + table.name +
                      " WHERE sync_status = 'pending_push' AND rowid > ?1 ORDER BY rowid");
    q.bind(1, cursor.afterRow);
    // Each column's key as it is written, and where the columns the cycle reads sit.
    std::vector<std::string> keys;
    for (const auto& column : table.columns) {
      keys.emplace_back();
      appendJsonString(keys.back(), column.name);
      keys.back() += ':';
    }
    auto at = [&](std::string_view name) {
      return static_cast<int>(std::find_if(table.columns.begin(), table.columns.end(),
                                           [&](const SyncedColumn& c) { return c.name == name; }) -
                              table.columns.begin()) +
             1;
    };
    const int idAt = at("id"), updatedAt = at("updated_at"), deletedAt = at("deleted_at"),
              serverAt = at("server_updated_at");
    auto isText = [&](int col) {
      int type = q.columnType(col);
      return type == SQLITE_TEXT || type == SQLITE_BLOB;
    };
    std::string text;
    bool more = false;
    while (q.step()) {
      if (taken == maxRows) {
        more = true;
        break;
      }
      cursor.afterRow = q.getInt(0);
      SyncChange c;
      c.table = table.name;
      if (!isText(idAt)) throw Error::format("A " + table.name + " row has no id");
      c.id = q.getText(idAt);
      c.updatedAt = isText(updatedAt) ? q.getText(updatedAt) : "";
      c.operation = pushedOperation(!q.isNull(deletedAt), !q.isNull(serverAt));
      // Written straight to the text the push sends: no tree per row. Each row is written into
      // the same scratch room and copied out at its own size.
      text.clear();
      for (size_t i = 0; i < keys.size(); ++i) {
        int col = static_cast<int>(i) + 1;
        const SyncedColumn& column = table.columns[i];
        if (cursor.leaveOutAddedDefaults && column.addedIn > 1 && column.byDefault &&
            holdsDefault(q, col, *column.byDefault))
          continue;
        // The first key written opens the object, whichever it is.
        text += text.empty() ? "{" : ",";
        text += keys[i];
        switch (q.columnType(col)) {
          case SQLITE_NULL:
            text += "null";
            break;
          case SQLITE_INTEGER:
            appendJson(text, Json(q.getInt(col)));
            break;
          case SQLITE_FLOAT:
            appendJson(text, Json(q.getDouble(col)));
            break;
          default:
            appendJsonString(text, q.getTextView(col));
        }
      }
      text += '}';
      c.dataText = text;
      out.push_back(std::move(c));
      ++taken;
    }
    if (!more) {
      ++cursor.table;
      cursor.afterRow = 0;
    }
  }
}

ApplyOutcome SyncAdapter::applyServerChanges(const std::vector<SyncChange>& changes,
                                             const ApplyGuard& guard) {
  ApplyOutcome outcome;
  // The transactions opened inside applyPiece and recountChapters nest in this one, so the pulled
  // rows and the new chapter totals are committed together.
  store_.database().transaction([&] {
    applyPiece(changes.begin(), changes.end(), guard, outcome);
    recountChapters(outcome.chapters);
  });
  logFailures(outcome, changes.size());
  return outcome;
}

void SyncAdapter::applyPiece(std::vector<SyncChange>::const_iterator first,
                             std::vector<SyncChange>::const_iterator last, const ApplyGuard& guard,
                             ApplyOutcome& outcome) {
  store_.database().transaction([&] {
    for (auto it = first; it != last; ++it) {
      const SyncChange& change = *it;
      // Each change writes with one statement, which SQLite undoes by itself when it fails, so a
      // failure costs that change only (no savepoint per row: they doubled the time of a pull).
      try {
        // A row kept because of the guard counts neither as applied nor as failed: of 10 changes
        // with one kept and one throwing, applied is 8 and failed is 1.
        if (applyOne(change, guard, outcome)) ++outcome.applied;
      } catch (const std::exception& e) {
        ++outcome.failed;
        // Invalid UTF-8 is replaced in the dump, because an exception thrown inside this handler
        // would escape the loop. The cut at 2000 bytes keeps a long scene from filling the log.
        if (log_)
          log_("[sync-adapter] failed to apply " + change.table + "/" + change.operation + " " +
               change.id + ": " + e.what() + " " +
               change.data.dump(-1, ' ', false, Json::error_handler_t::replace).substr(0, 2000));
      }
    }
  });
}

// Totals of the chapters pulled scenes left or joined, as local moves and deletes keep them.
void SyncAdapter::recountChapters(const std::set<std::string>& chapters) {
  Database& db = store_.database();
  db.transaction([&] {
    for (const auto& chapterId : chapters) {
      try {
        // The exception is caught inside the loop, so a chapter that cannot be recounted is logged
        // and the others still get their totals.
        db.transaction([&] { store_.manuscript().recalcChapterWordCount(chapterId); });
      } catch (const std::exception& e) {
        if (log_) log_("[sync-adapter] could not recount chapter " + chapterId + ": " + e.what());
      }
    }
  });
}

void SyncAdapter::logFailures(const ApplyOutcome& outcome, size_t total) {
  if (outcome.failed > 0 && log_)
    log_("[sync-adapter] applyServerChanges: " + std::to_string(outcome.failed) + " of " +
         std::to_string(total) + " rows failed");
}

bool SyncAdapter::applyOne(const SyncChange& change, const ApplyGuard& guard,
                           ApplyOutcome& outcome) {
  auto& chapters = outcome.chapters;
  const SyncedTable* table = findSyncedTable(change.table);
  if (!table) throw Error::invalidArgument("Not a synchronised table: " + change.table);
  Database& db = store_.database();
  bool isScene = table->name == "scenes";

  bool isStory = table->name == "stories";
  Parent parent = parentOf(table->name);

  LocalRow local;
  {
    std::string sql = "SELECT sync_status, updated_at";
    if (!isStory) sql += ", story_id";
    if (parent.column) sql += std::string(", ") + parent.column;
    auto q = db.query(sql + " FROM " + table->name + " WHERE id = ?1");
    q.bind(1, change.id);
    if (q.step()) {
      local.exists = true;
      local.syncStatus = q.isNull(0) ? "" : q.getText(0);
      local.updatedAt = q.isNull(1) ? "" : q.getText(1);
      if (!isStory) local.storyId = q.getOptText(2);
      if (isScene)
        local.chapterId = q.getOptText(3);
      else if (parent.column)
        local.partId = q.getOptText(3);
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
    db.execute(
        "UPDATE " + table->name + " SET deleted_at = ?2, sync_status = 'synced' WHERE id = ?1",
        {change.id, deletedAt});
    if (local.chapterId) chapters.insert(*local.chapterId);
    return true;
  }

  if (!local.exists) checkIdIsFree(db, table->name, change.id);
  if (!isStory) checkStory(db, table->name, change, local);

  // Columns in order: the bookkeeping first, then the row's own keys (which win). Values are
  // bound straight from the pulled row, without copies of the scene text.
  enum class Source { Value, Synced, ServerAt };
  struct Column {
    std::string_view name;
    Source source;
    const Json* value = nullptr;
    SqlKind kind = SqlKind::Text;
  };
  std::vector<Column> columns{{"sync_status", Source::Synced},
                              {"server_updated_at", Source::ServerAt}};
  columns.reserve(table->columns.size() + 2);
  for (const auto& [key, value] : change.data.items()) {
    if (key == "id") continue;
    const SyncedColumn* col = table->column(key);
    if (!col) continue;
    // A named copy: structured bindings cannot be captured by every compiler we build with.
    std::string_view name = key;
    auto same = std::find_if(columns.begin(), columns.end(),
                             [name](const Column& c) { return c.name == name; });
    if (same != columns.end())
      *same = {col->name, Source::Value, &value, col->kind};
    else
      columns.push_back({col->name, Source::Value, &value, col->kind});
  }

  // A pulled scene's count is this device's count of its text, as a save here would store it:
  // the sending device may count by an older rule.
  Json words;
  if (isScene) {
    auto content = change.data.find("content");
    if (content != change.data.end() && content->is_string()) {
      words = static_cast<int64_t>(countWords(content->get_ref<const std::string&>()));
      const SyncedColumn* col = table->column("word_count");
      auto same = std::find_if(columns.begin(), columns.end(),
                               [](const Column& c) { return c.name == "word_count"; });
      if (col && same != columns.end())
        *same = {col->name, Source::Value, &words, col->kind};
      else if (col)
        columns.push_back({col->name, Source::Value, &words, col->kind});
    }
  }

  std::string sql;
  if (local.exists) {
    sql = "UPDATE " + table->name + " SET ";
    for (size_t i = 0; i < columns.size(); ++i)
      sql += (i ? ", " : "") + std::string(columns[i].name) + " = ?" + std::to_string(i + 2);
    sql += " WHERE id = ?1";
  } else {
    std::string marks = "?1";
    sql = "INSERT INTO " + table->name + " (id";
    for (size_t i = 0; i < columns.size(); ++i) {
      sql += ", " + std::string(columns[i].name);
      marks += ", ?" + std::to_string(i + 2);
    }
    sql += ") VALUES (" + marks + ")";
  }
  auto q = db.query(sql);
  q.bind(1, change.id);
  for (size_t i = 0; i < columns.size(); ++i) {
    int index = static_cast<int>(i) + 2;
    const Column& c = columns[i];
    switch (c.source) {
      case Source::Synced:
        q.bind(index, "synced");
        break;
      case Source::ServerAt:
        q.bind(index, change.updatedAt);
        break;
      case Source::Value:
        // Text goes into a text or list column as it is: bound by reference, as the
        // conversion would copy it unchanged.
        if (c.value->is_string() && (c.kind == SqlKind::Text || c.kind == SqlKind::List))
          q.bind(index, c.value->get_ref<const std::string&>());
        else
          q.bind(index, toSqlValue(*c.value, c.kind, c.name));
        break;
    }
  }
  q.run();

  if (isScene) {
    if (local.chapterId) chapters.insert(*local.chapterId);
    auto chapter = change.data.find("chapter_id");
    if (chapter != change.data.end() && chapter->is_string())
      chapters.insert(chapter->get<std::string>());
  } else if (table->name == "chapters") {
    chapters.insert(change.id);
  }
  return true;
}

void SyncAdapter::updateCheckpoint(const std::string& checkpoint) {
  store_.keyValue().setMeta("last_pulled_at", checkpoint);
}

int SyncAdapter::markAsSynced(const std::map<std::string, PushedRow>& rows) {
  MarkList list(rows.begin(), rows.end());
  return markAsSynced(list.cbegin(), list.cend());
}

int SyncAdapter::markAsSynced(MarkList::const_iterator first, MarkList::const_iterator last) {
  int marked = 0;
  if (first == last) return 0;
  // One statement per table over the list of (id, updated_at) pairs, in the order given.
  std::map<std::string, std::string> pairsByTable;
  for (auto it = first; it != last; ++it) {
    const auto& [id, row] = *it;
    if (!findSyncedTable(row.table)) continue;
    std::string& pairs = pairsByTable[row.table];
    pairs += pairs.empty() ? "[[" : ",[";
    appendJsonString(pairs, id);
    pairs += ',';
    appendJsonString(pairs, row.updatedAt);
    pairs += ']';
  }
  for (auto& [table, pairs] : pairsByTable) pairs += ']';
  try {
    Database& db = store_.database();
    // Counted as marked only once committed: a failed commit marks nothing.
    marked = db.transaction([&] {
      int changed = 0;
      for (const auto& [table, pairs] : pairsByTable) {
        try {
          auto q =
              db.query("UPDATE " + table +
                       " SET sync_status = 'synced', server_updated_at = updated_at"
                       " FROM (SELECT value ->> 0 AS id, value ->> 1 AS at FROM json_each(?1)) AS k"
                       " WHERE " +
                       table + ".id = k.id AND " + table + ".updated_at = k.at");
          q.bind(1, pairs);
          changed += static_cast<int>(q.run());
        } catch (const std::exception& e) {
          if (log_) log_("[sync-adapter] could not mark rows of " + table + " synced: " + e.what());
        }
      }
      return changed;
    });
  } catch (const std::exception& e) {
    if (log_) log_(std::string("[sync-adapter] markAsSynced failed: ") + e.what());
  }
  return marked;
}

}  // namespace velnor::sync
