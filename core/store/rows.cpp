/*
 * Converts between stored values and record fields where a plain copy won't do: tag lists to and
 * from their column text, and a JSON map of changed fields into one UPDATE. The two field
 * functions treat a key outside `allowed` differently: keepAllowed drops it, updateFields throws.
 */
#include "core/store/rows.h"

#include <cstring>

#include "core/base/error.h"
#include "core/base/json_parse.h"

namespace velnor::rows {

// Null or empty text gives no tags; ["a", 3, null] gives "a" and "3", the null being skipped.
std::vector<std::string> parseTags(const std::optional<std::string>& text) {
  if (!text || text->empty()) return {};
  // Text that doesn't parse becomes a JSON null here, so it passes both type tests below and
  // reaches the last return: a, b stays the one tag "a, b".
  Json parsed = tryParseJson(*text).value_or(Json());
  if (parsed.is_array()) {
    std::vector<std::string> tags;
    for (const auto& t : parsed) {
      if (t.is_string()) {
        tags.push_back(t.get<std::string>());
      } else if (t.is_number()) {
        tags.push_back(t.dump());
      }
    }
    return tags;
  }
  if (parsed.is_string()) return {parsed.get<std::string>()};
  // Not ours: keep the writer's text as one tag rather than losing it.
  return {*text};
}

std::string tagsText(const std::vector<std::string>& tags) {
  return Json(tags).dump();
}

Json keepAllowed(const Json& fields, std::span<const char* const> allowed) {
  if (!fields.is_object()) throw Error::invalidArgument("Fields must be a JSON object");
  Json kept = Json::object();
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    for (const char* name : allowed) {
      if (it.key() == name) {
        kept[name] = it.value();
        break;
      }
    }
  }
  return kept;
}

void updateFields(Database& db, const char* table, const std::string& id, const Json& fields,
                  std::span<const char* const> allowed, const std::string& now, bool markPending) {
  const CatalogueTable& columns = catalogueTable(table);
  std::string sql = std::string("UPDATE ") + table + " SET ";
  std::vector<SqlValue> values;
  values.reserve(fields.size() + 2);
  // The id goes in first so that it is ?1. Each later value is pushed before its placeholder is
  // written, so values.size() is its number: two fields become ?2 and ?3, and updated_at ?4.
  values.emplace_back(id);
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const char* column = nullptr;
    for (const char* name : allowed) {
      if (it.key() == name) column = name;
    }
    // A key must be both in `allowed` and in the catalogue, which supplies the kind to convert to.
    const CatalogueColumn* listed = column ? columns.column(column) : nullptr;
    if (!listed) throw Error::invalidArgument("Unknown field " + it.key());
    values.push_back(toSqlValue(it.value(), listed->kind, it.key()));
    sql += column;
    sql += " = ?" + std::to_string(values.size()) + ", ";
  }
  values.emplace_back(now);
  // Always assigned last, so the comma after each field has something to follow it, and an empty
  // map still gives a valid statement.
  sql += "updated_at = ?" + std::to_string(values.size());
  if (markPending) sql += ", sync_status = 'pending_push'";
  sql += " WHERE id = ?1";
  db.execute(sql, values);
}

}  // namespace velnor::rows
