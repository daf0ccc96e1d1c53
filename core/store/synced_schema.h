#pragma once
// The synchronised tables of the catalogue (core/store/table_catalogue.h): what a device pushes,
// what a pulled row may set, and the rule for a column added after the first schema.
//
// Adding a synchronised column takes three things, all checked by tests/store: a migration that
// adds it with a default and deletes the re-pull flag (kFullRepullFlag, so every device pulls the
// whole account once more and rows it pulled before get the service's value), its entry in the
// catalogue naming that migration and the default, and the record's field. The rest follows from
// the catalogue: a device whose next pull is a full one leaves such a column out of a push while
// it still holds its default (it cannot tell the default from a value it never received, and the
// service keeps a stored key that a push leaves out), and a restore gives a record of an older
// backup the default.
//
// Data only, like the catalogue. Immutable after start; any thread may read it.
#include <string>
#include <string_view>
#include <vector>

#include "core/store/table_catalogue.h"

namespace velnor {

// The settings key that marks the one-time full re-pull as arranged on this database. A
// migration deletes it to arrange another one.
inline constexpr const char* kFullRepullFlag = "resync_schema_v3";

using SyncedColumn = CatalogueColumn;
using SyncedTable = CatalogueTable;

// The seven tables, in the order pending rows are collected (the catalogue's order).
const std::vector<SyncedTable>& syncedSchema();
// Their names, in the same order.
const std::vector<std::string>& syncedTableNames();
const SyncedTable* findSyncedTable(std::string_view table);
// The column when it was added after the first schema; nothing otherwise.
const SyncedColumn* addedColumn(std::string_view table, std::string_view column);
// The column of a synchronised table; nothing for an unknown table or column.
const SyncedColumn* findSyncedColumn(std::string_view table, std::string_view column);

}  // namespace velnor
