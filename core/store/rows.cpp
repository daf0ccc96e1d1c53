#include "core/store/rows.h"

#include <cstring>

#include "core/base/error.h"
#include "core/base/json_parse.h"
#include "core/base/numbers.h"

namespace velnor::rows {

std::vector<std::string> parseTags(const std::optional<std::string>& text) {
  if (!text || text->empty()) return {};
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

SqlValue toSql(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return nullptr;
    case Json::value_t::boolean:
      return int64_t{v.get<bool>() ? 1 : 0};
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      if (std::optional<int64_t> whole = wholeNumber(v)) return *whole;
      throw Error::invalidArgument("A number is out of range: " + v.dump());
    case Json::value_t::number_float:
      if (std::optional<int64_t> whole = wholeNumber(v)) return *whole;
      return v.get<double>();
    case Json::value_t::string:
      return v.get<std::string>();
    default:
      return v.dump();
  }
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
  std::string sql = std::string("UPDATE ") + table + " SET ";
  std::vector<SqlValue> values;
  values.reserve(fields.size() + 2);
  values.emplace_back(id);
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const char* column = nullptr;
    for (const char* name : allowed) {
      if (it.key() == name) column = name;
    }
    if (!column) throw Error::invalidArgument("Unknown field " + it.key());
    values.push_back(toSql(it.value()));
    sql += column;
    sql += " = ?" + std::to_string(values.size()) + ", ";
  }
  values.emplace_back(now);
  sql += "updated_at = ?" + std::to_string(values.size());
  if (markPending) sql += ", sync_status = 'pending_push'";
  sql += " WHERE id = ?1";
  db.execute(sql, values);
}

}  // namespace velnor::rows
