#pragma once
// Every table of the local database and its columns, in one list. A table's columns come in the
// order the migrations gave them (a column added later comes last), and everything that lists
// columns follows that order: the records' fields, the select lists, the rows a device pushes,
// the records of a backup. Besides the order, each column says what an outside value must be to
// go into it (core/base/sql_value.h), whether it may be NULL, its default, whether a field
// update may set it, and which migration added it.
//
// tests/store/table_catalogue_test.cpp checks this list against a freshly migrated database
// (names, order, types, NOT NULL, defaults) and against the records' fields, so a column added
// in one place and not the others fails there. The migration ledger is the database's own and
// is not listed.
//
// Data only: nothing here opens a database, so the sync service may read it too. Immutable
// after start; any thread may read it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/sql_value.h"

namespace velnor {

struct CatalogueColumn {
  std::string name;
  // What an outside value must be to go into the column. Whole and Truth columns are declared
  // INTEGER, the others TEXT.
  SqlKind kind = SqlKind::Text;
  bool primaryKey = false;
  bool notNull = false;
  // The schema's default; nothing when the column defaults to NULL.
  std::optional<SqlValue> byDefault;
  // A field update (updateStory, updateScene…) may set it.
  bool editable = false;
  // One of the five columns every synchronised row ends its first schema with (created_at,
  // updated_at, deleted_at, sync_status, server_updated_at).
  bool bookkeeping = false;
  // The migration that added the column; 1 for the columns of the first schema.
  int64_t addedIn = 1;

  // "INTEGER" or "TEXT", as the schema declares it.
  const char* sqlType() const;
  // The default as the schema declares it ('drafting', 0); nothing for NULL.
  std::optional<std::string> defaultSql() const;
};

struct CatalogueTable {
  std::string name;
  bool synced = false;
  std::vector<CatalogueColumn> columns;
  // Made from `columns` once the catalogue is built:
  // the keys a field update may set, in column order (they point at the catalogue's names);
  std::vector<const char*> editableKeys;
  // "id, title, …", every column in order.
  std::string columnList;

  // The column named `name`; nothing when the table has none.
  const CatalogueColumn* column(std::string_view name) const;
};

// The tables in the order the first migration creates them.
const std::vector<CatalogueTable>& tableCatalogue();
// The table named `name`; throws Error::invalidArgument for a name that is not in the catalogue
// (our own code names tables; an outside name goes through findCatalogueTable).
const CatalogueTable& catalogueTable(std::string_view name);
const CatalogueTable* findCatalogueTable(std::string_view name);

}  // namespace velnor
