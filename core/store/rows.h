#pragma once
// Internal to core/store: turning rows into records and field maps into statements.
#include <span>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/base/sql_value.h"
#include "core/store/database.h"
#include "core/store/records.h"
#include "core/store/table_catalogue.h"

namespace velnor::rows {

// The catalogue's table of a record type. Reading a row walks the record's fields in order, so
// the first use checks that they are the table's columns in the table's order: a column added to
// one and not the other stops here (Error::database) rather than filling the wrong fields.
template <class R>
const CatalogueTable& tableOf() {
  static const CatalogueTable& table = []() -> const CatalogueTable& {
    const CatalogueTable& t = catalogueTable(kRecordTable<R>);
    std::string walked;
    R r{};
    visitFields(r, [&](const char* name, auto&) {
      if (!walked.empty()) walked += ", ";
      walked += name;
    });
    if (walked != t.columnList)
      throw Error::database("The record of " + t.name + " has the fields " + walked +
                            ", the table the columns " + t.columnList);
    return t;
  }();
  return table;
}

// "id, title, …" for a record type, in column order.
template <class R>
const std::string& columnList() {
  return tableOf<R>().columnList;
}

// The keys a field update of `table` may set: the catalogue's editable columns.
inline const std::vector<const char*>& editableKeys(const char* table) {
  return catalogueTable(table).editableKeys;
}

std::vector<std::string> parseTags(const std::optional<std::string>& text);
std::string tagsText(const std::vector<std::string>& tags);

struct ColumnReader {
  const Query& q;
  int col = 0;
  void operator()(const char*, std::string& out) { out = q.getText(col++); }
  void operator()(const char*, std::optional<std::string>& out) { out = q.getOptText(col++); }
  void operator()(const char*, int64_t& out) { out = q.getInt(col++); }
  void operator()(const char*, std::optional<int64_t>& out) { out = q.getOptInt(col++); }
  void operator()(const char*, std::vector<std::string>& out) {
    out = parseTags(q.getOptText(col++));
  }
  void operator()(const char*, bool& out) {
    // The one truth rule (core/base/sql_value.h); a stored value it does not know reads as
    // false, so the row stays readable.
    int type = q.columnType(col);
    std::optional<bool> truth;
    if (type == SQLITE_INTEGER)
      truth = truthOf(Json(q.getInt(col)));
    else if (type == SQLITE_TEXT)
      truth = truthOf(Json(q.getText(col)));
    out = truth.value_or(false);
    ++col;
  }
};

template <class R>
R read(const Query& q) {
  R r{};
  visitFields(r, ColumnReader{q});
  return r;
}

template <class R>
std::vector<R> readAll(Query& q) {
  std::vector<R> out;
  while (q.step()) out.push_back(read<R>(q));
  return out;
}

// The keys of `fields` that appear in `allowed`, in the map's order.
Json keepAllowed(const Json& fields, std::span<const char* const> allowed);

// Checks that every value fits its field of R (throws Error::invalidArgument otherwise).
template <class R>
void checkTypes(const Json& fields) {
  R probe{};
  from_json(fields, probe);
}

// Overlays `fields` onto a record (the keys must be fields of R).
template <class R>
void merge(R& record, const Json& fields) {
  Json j = record;
  for (auto it = fields.begin(); it != fields.end(); ++it) j[it.key()] = it.value();
  from_json(j, record);
}

// One UPDATE that assigns `fields` (already filtered; keys are matched against `allowed` so the
// statement text holds only our own column names) as ?2, ?3…, each converted for its column's
// kind in the catalogue, then `updated_at` and, when `markPending`, sync_status "pending_push";
// the row id is ?1.
void updateFields(Database& db, const char* table, const std::string& id, const Json& fields,
                  std::span<const char* const> allowed, const std::string& now, bool markPending);

}  // namespace velnor::rows
