/*
 * Copies the synchronised tables out of the catalogue on first use; the name list and the lookups
 * all read that one copy.
 */
#include "core/store/synced_schema.h"

namespace velnor {

const std::vector<SyncedTable>& syncedSchema() {
  static const std::vector<SyncedTable> kTables = [] {
    std::vector<SyncedTable> out;
    // The copies' editableKeys still point at the name strings of the catalogue itself, which is
    // built once and never moved.
    for (const CatalogueTable& t : tableCatalogue())
      if (t.synced) out.push_back(t);
    return out;
  }();
  return kTables;
}

const std::vector<std::string>& syncedTableNames() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> out;
    for (const SyncedTable& t : syncedSchema()) out.push_back(t.name);
    return out;
  }();
  return kNames;
}

const SyncedTable* findSyncedTable(std::string_view table) {
  for (const auto& t : syncedSchema())
    if (t.name == table) return &t;
  return nullptr;
}

const SyncedColumn* findSyncedColumn(std::string_view table, std::string_view column) {
  const SyncedTable* t = findSyncedTable(table);
  return t ? t->column(column) : nullptr;
}

const SyncedColumn* addedColumn(std::string_view table, std::string_view column) {
  const SyncedColumn* c = findSyncedColumn(table, column);
  // For example scenes.comments (added in 6) is returned, while scenes.title (1) gives null.
  return c && c->addedIn > 1 ? c : nullptr;
}

}  // namespace velnor
