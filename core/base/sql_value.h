#pragma once
// The one conversion from outside JSON values (a pulled row, a backup record, a field the page
// sends) to the values a statement binds, and the one truth rule for flags.
//
// A value is converted for the kind of column it is going into. Whatever cannot be stored as
// it is given is refused with an Error::invalidArgument naming the column and the value; it is
// never wrapped, truncated or guessed at.
//
//   Whole  a whole number within 64 bits (a float without a fraction counts up to 2^53, where it
//          is still exact: the page's 3.0); 2^64 − 1, −2^63 − 1, 1e19, 1.5, "12", true are
//          refused. null stays NULL.
//   Real   any number. null stays NULL.
//   Text   text. null stays NULL.
//   Truth  the truth rule below, stored as 1 or 0. null is 0.
//   List   a list, stored as its JSON text; a text is taken as such a stored list (peers send
//          the column's text); null is "[]".
//   Any    for a column whose kind the caller does not know: null, true/false as 1/0, whole
//          numbers as for Whole, other numbers as reals, text, lists and objects as their JSON
//          text; an integer beyond 64 bits is refused.
//
// The truth rule: true, 1 (or 1.0) and the texts "true" and "1" are true; false, 0, "false",
// "0" and null are false. Nothing else is a flag: not 2, not "yes", not "", not a list or an
// object. Our own database, backups and peers only ever hold 0/1 or true/false; the texts are
// what another tool may have written into the column.
//
// Pure functions; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/json.h"

namespace velnor {

using SqlValue = std::variant<std::nullptr_t, int64_t, double, std::string>;

enum class SqlKind { Any, Whole, Real, Text, Truth, List };

// `v` as a value for a column of `kind` named `column` (for the message); throws
// Error::invalidArgument when it does not fit.
template <class J>
SqlValue toSqlValue(const J& v, SqlKind kind, std::string_view column);

// Throws as toSqlValue would, without building the value (no copy of a long text).
template <class J>
void checkSqlValue(const J& v, SqlKind kind, std::string_view column);

// The truth rule; nothing when `v` is not a flag.
template <class J>
std::optional<bool> truthOf(const J& v);

extern template SqlValue toSqlValue(const Json&, SqlKind, std::string_view);
extern template SqlValue toSqlValue(const nlohmann::json&, SqlKind, std::string_view);
extern template void checkSqlValue(const Json&, SqlKind, std::string_view);
extern template void checkSqlValue(const nlohmann::json&, SqlKind, std::string_view);
extern template std::optional<bool> truthOf(const Json&);
extern template std::optional<bool> truthOf(const nlohmann::json&);

}  // namespace velnor
