#include "core/store/synced_schema.h"

namespace velnor {
namespace {

// Every synchronised column holds text but these.
SqlKind kindOf(std::string_view name) {
  if (name == "position" || name == "word_count" || name == "target_words") return SqlKind::Whole;
  if (name == "archived") return SqlKind::Truth;
  if (name == "tags") return SqlKind::List;
  return SqlKind::Text;
}

std::vector<SyncedColumn> columns(std::initializer_list<const char*> names,
                                  std::vector<SyncedColumn> added = {}) {
  std::vector<SyncedColumn> out;
  for (const char* n : names) out.push_back({n, 1, std::nullopt, kindOf(n)});
  // Later columns sit before the bookkeeping ones, as the records list them.
  auto at = out.end() - 5;
  out.insert(at, added.begin(), added.end());
  return out;
}

}  // namespace

const std::vector<SyncedTable>& syncedSchema() {
  static const std::vector<SyncedTable> kTables = {
      {"stories", columns({"id", "title", "genre", "status", "synopsis", "cover_image",
                           "target_words", "tags", "archived", "created_at", "updated_at",
                           "deleted_at", "sync_status", "server_updated_at"},
                          {{"language", 3, std::string(), SqlKind::Text}})},
      {"parts", columns({"id", "story_id", "title", "position", "created_at", "updated_at",
                         "deleted_at", "sync_status", "server_updated_at"})},
      {"chapters",
       columns({"id", "story_id", "part_id", "title", "status", "notes", "position", "word_count",
                "created_at", "updated_at", "deleted_at", "sync_status", "server_updated_at"})},
      {"scenes",
       columns({"id", "chapter_id", "story_id", "title", "content", "position", "word_count",
                "pov_character_id", "location_id", "mood", "timeline_date", "notes", "created_at",
                "updated_at", "deleted_at", "sync_status", "server_updated_at"})},
      {"characters", columns({"id", "story_id", "name", "role", "description", "personality",
                              "backstory", "notes", "image", "created_at", "updated_at",
                              "deleted_at", "sync_status", "server_updated_at"})},
      {"locations",
       columns({"id", "story_id", "name", "type", "description", "notes", "image", "created_at",
                "updated_at", "deleted_at", "sync_status", "server_updated_at"})},
      {"world_notes", columns({"id", "story_id", "title", "category", "content", "created_at",
                               "updated_at", "deleted_at", "sync_status", "server_updated_at"})},
  };
  return kTables;
}

const SyncedTable* findSyncedTable(std::string_view table) {
  for (const auto& t : syncedSchema())
    if (t.name == table) return &t;
  return nullptr;
}

const SyncedColumn* findSyncedColumn(std::string_view table, std::string_view column) {
  const SyncedTable* t = findSyncedTable(table);
  if (!t) return nullptr;
  for (const auto& c : t->columns)
    if (c.name == column) return &c;
  return nullptr;
}

const SyncedColumn* addedColumn(std::string_view table, std::string_view column) {
  const SyncedColumn* c = findSyncedColumn(table, column);
  return c && c->addedIn > 1 ? c : nullptr;
}

}  // namespace velnor
