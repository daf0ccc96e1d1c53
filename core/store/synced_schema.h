#pragma once
// The synchronised tables and their columns, in one list: what a device pushes, what a pulled
// row may set, what kind of value each column takes, and which columns came after the first
// schema.
//
// Adding a synchronised column takes three things, all checked by tests/store/schema_test.cpp:
// a migration that adds it with a default and deletes the re-pull flag (kFullRepullFlag, so
// every device pulls the whole account once more and rows it pulled before get the service's
// value), an entry here naming that migration and the default, and the record's field. The rest
// follows from this list: a device whose next pull is a full one leaves such a column out of a
// push while it still holds its default (it cannot tell the default from a value it never
// received, and the service keeps a stored key that a push leaves out), and a restore gives a
// record of an older backup the default.
//
// Immutable after start; any thread may read it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/sql_value.h"

namespace velnor {

// The settings key that marks the one-time full re-pull as arranged on this database. A
// migration deletes it to arrange another one.
inline constexpr const char* kFullRepullFlag = "resync_schema_v3";

struct SyncedColumn {
  std::string name;
  // The migration that added the column; 1 for the columns of the first schema.
  int64_t addedIn = 1;
  // The value rows got when the column was added (a text); none for first-schema columns.
  std::optional<std::string> addedDefault;
  // What an outside value must be to go into the column (core/base/sql_value.h).
  SqlKind kind = SqlKind::Text;
};

struct SyncedTable {
  std::string name;
  std::vector<SyncedColumn> columns;  // id first, the bookkeeping columns last
};

// The seven tables, in the order pending rows are collected.
const std::vector<SyncedTable>& syncedSchema();
const SyncedTable* findSyncedTable(std::string_view table);
// The column when it was added after the first schema; nothing otherwise.
const SyncedColumn* addedColumn(std::string_view table, std::string_view column);
// The column of a synchronised table; nothing for an unknown table or column.
const SyncedColumn* findSyncedColumn(std::string_view table, std::string_view column);

}  // namespace velnor
