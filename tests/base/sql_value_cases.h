#pragma once
// Outside values (as the JSON text a peer, a backup or the page sends) and what each kind of
// column makes of them: the stored value, or the refusal's message. The conversion's own test,
// a pulled row and a restored backup record all run this one table, so the three readers can
// never disagree again.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/sql_value.h"
#include "core/store/database.h"

namespace velnor::testing {

struct SqlValueCase {
  const char* json;
  SqlKind kind;
  std::optional<SqlValue> stored;  // nothing: refused
  const char* refusal = "";        // the message after the column's name
};

// A story column of each kind, so the same case can travel in a pulled row and a backup record.
inline const char* storyColumnOf(SqlKind kind) {
  switch (kind) {
    case SqlKind::Whole:
      return "target_words";
    case SqlKind::Truth:
      return "archived";
    case SqlKind::List:
      return "tags";
    case SqlKind::Text:
      return "genre";
    case SqlKind::Real:
      return "score";
    case SqlKind::Any:
      break;
  }
  return "value";
}

// The kinds synchronised columns have (no synchronised column is Real or Any).
inline bool isStoryKind(SqlKind kind) {
  return kind != SqlKind::Real && kind != SqlKind::Any;
}

inline const std::vector<SqlValueCase>& sqlValueCases() {
  using K = SqlKind;
  static const std::vector<SqlValueCase> kCases = {
      {"0", K::Whole, int64_t{0}},
      {"9223372036854775807", K::Whole, INT64_MAX},
      {"-9223372036854775808", K::Whole, INT64_MIN},
      {"3.0", K::Whole, int64_t{3}},
      {"null", K::Whole, nullptr},
      {"18446744073709551615", K::Whole, std::nullopt,
       " must be a whole number within 64 bits, not 18446744073709551615"},
      {"9223372036854775808", K::Whole, std::nullopt,
       " must be a whole number within 64 bits, not 9223372036854775808"},
      {"-9223372036854775809", K::Whole, std::nullopt,
       " must be a whole number within 64 bits, not -9.223372036854776e+18"},
      {"1e19", K::Whole, std::nullopt, " must be a whole number within 64 bits, not 1e+19"},
      {"1.5", K::Whole, std::nullopt, " must be a whole number within 64 bits, not 1.5"},
      {"\"12\"", K::Whole, std::nullopt, " must be a whole number within 64 bits, not \"12\""},
      {"true", K::Whole, std::nullopt, " must be a whole number within 64 bits, not true"},
      {"[1]", K::Whole, std::nullopt, " must be a whole number within 64 bits, not [1]"},

      {"true", K::Truth, int64_t{1}},
      {"false", K::Truth, int64_t{0}},
      {"1", K::Truth, int64_t{1}},
      {"0", K::Truth, int64_t{0}},
      {"1.0", K::Truth, int64_t{1}},
      {"null", K::Truth, int64_t{0}},
      {"\"true\"", K::Truth, int64_t{1}},
      {"\"0\"", K::Truth, int64_t{0}},
      {"2", K::Truth, std::nullopt, " must be true or false, not 2"},
      {"-1", K::Truth, std::nullopt, " must be true or false, not -1"},
      {"0.5", K::Truth, std::nullopt, " must be true or false, not 0.5"},
      {"18446744073709551615", K::Truth, std::nullopt,
       " must be true or false, not 18446744073709551615"},
      {"\"yes\"", K::Truth, std::nullopt, " must be true or false, not \"yes\""},
      {"\"\"", K::Truth, std::nullopt, " must be true or false, not \"\""},
      {"[]", K::Truth, std::nullopt, " must be true or false, not []"},
      {"[true]", K::Truth, std::nullopt, " must be true or false, not [true]"},
      {"{\"a\":1}", K::Truth, std::nullopt, " must be true or false, not {\"a\":1}"},

      {"[\"a\",\"b\"]", K::List, std::string("[\"a\",\"b\"]")},
      {"\"[\\\"x\\\"]\"", K::List, std::string("[\"x\"]")},
      {"null", K::List, std::string("[]")},
      {"5", K::List, std::nullopt, " must be a list, not 5"},
      {"{}", K::List, std::nullopt, " must be a list, not {}"},

      {"\"Noir\"", K::Text, std::string("Noir")},
      {"null", K::Text, nullptr},
      {"18446744073709551615", K::Text, std::nullopt, " must be text, not 18446744073709551615"},
      {"12", K::Text, std::nullopt, " must be text, not 12"},
      {"false", K::Text, std::nullopt, " must be text, not false"},
      {"{\"b\":[]}", K::Text, std::nullopt, " must be text, not {\"b\":[]}"},

      {"1.5", K::Real, 1.5},
      {"2", K::Real, 2.0},
      {"\"1.5\"", K::Real, std::nullopt, " must be a number, not \"1.5\""},

      {"18446744073709551615", K::Any, std::nullopt,
       " must be a number within 64 bits, not 18446744073709551615"},
      {"-9223372036854775809", K::Any, -9223372036854775808.0},
      {"4.0", K::Any, int64_t{4}},
      {"2.5", K::Any, 2.5},
      {"true", K::Any, int64_t{1}},
      {"\"x\"", K::Any, std::string("x")},
      {"[\"noir\"]", K::Any, std::string("[\"noir\"]")},
      {"null", K::Any, nullptr},
  };
  return kCases;
}

// The value a column of a row holds, as it is stored.
inline SqlValue storedValue(Database& db, const std::string& table, const std::string& column,
                            const std::string& id) {
  auto q = db.query("SELECT " + column + " FROM " + table + " WHERE id = ?1");
  q.bind(1, id);
  if (!q.step()) return std::string("<no row>");
  switch (q.columnType(0)) {
    case SQLITE_NULL:
      return nullptr;
    case SQLITE_INTEGER:
      return q.getInt(0);
    case SQLITE_FLOAT:
      return q.getDouble(0);
    default:
      return q.getText(0);
  }
}

}  // namespace velnor::testing
