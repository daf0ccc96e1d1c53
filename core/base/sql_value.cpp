/*
 * Converts a JSON value to what a statement binds, by the kind of its column. toSqlValue either
 * returns from the case for that kind or ends in refuse, which throws with the column and a
 * shortened value; only Any goes on past the switch, where the JSON type decides. Flags go through
 * truthOf, and integers through exactWhole, which narrows wholeNumber for floats. checkSqlValue
 * relies on the same conversion, so both refuse the same values.
 */
#include "core/base/sql_value.h"

#include <cmath>

#include "core/base/error.h"
#include "core/base/numbers.h"

namespace velnor {
namespace {

// The value as the message shows it: short, and whole even when its text is damaged.
template <class J>
std::string shown(const J& v) {
  // With the replace handler, invalid UTF-8 becomes U+FFFD; the default handler would throw here
  // and hide the real message.
  std::string text = v.dump(-1, ' ', false, J::error_handler_t::replace);
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

// [[noreturn]] tells the compiler that a case ending in refuse never runs on into the next one.
template <class J>
[[noreturn]] void refuse(const J& v, std::string_view column, const char* expected) {
  throw Error::invalidArgument(std::string(column) + " must be " + expected + ", not " + shown(v));
}

// A whole number, as exactly as the JSON gave it. A float counts only up to 2^53, where every
// whole number is still exact: past it, -2^63 - 1 has already been read as -2^63.
template <class J>
std::optional<int64_t> exactWhole(const J& v) {
  // Written as a negated <= so that NaN, which fails every comparison, is turned away here too.
  if (v.is_number_float() && !(std::abs(v.template get<double>()) <= 9007199254740992.0))
    return std::nullopt;
  return wholeNumber(v);
}

}  // namespace

template <class J>
std::optional<bool> truthOf(const J& v) {
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.template get<bool>();
  if (v.is_number()) {
    std::optional<int64_t> whole = wholeNumber(v);
    // An empty optional equals neither 0 nor 1, so 0.5 and 2 both end as no flag, while 1.0 has
    // become 1.
    if (whole == 0 || whole == 1) return whole == 1;
    return std::nullopt;
  }
  if (v.is_string()) {
    const std::string& t = v.template get_ref<const std::string&>();
    if (t == "true" || t == "1") return true;
    if (t == "false" || t == "0") return false;
  }
  return std::nullopt;
}

template <class J>
SqlValue toSqlValue(const J& v, SqlKind kind, std::string_view column) {
  switch (kind) {
    case SqlKind::Whole:
      if (v.is_null()) return nullptr;
      if (std::optional<int64_t> whole = exactWhole(v)) return *whole;
      refuse(v, column, "a whole number within 64 bits");
    case SqlKind::Real:
      if (v.is_null()) return nullptr;
      if (v.is_number()) return v.template get<double>();
      refuse(v, column, "a number");
    case SqlKind::Text:
      if (v.is_null()) return nullptr;
      if (v.is_string()) return v.template get<std::string>();
      refuse(v, column, "text");
    case SqlKind::Truth:
      // No null check as in the other kinds: truthOf already reads null as false, so it is stored
      // as 0.
      if (std::optional<bool> truth = truthOf(v)) return int64_t{*truth ? 1 : 0};
      refuse(v, column, "true or false");
    case SqlKind::List:
      if (v.is_null()) return std::string("[]");
      if (v.is_string()) return v.template get<std::string>();
      if (v.is_array()) return v.dump(-1, ' ', false, J::error_handler_t::replace);
      refuse(v, column, "a list");
    case SqlKind::Any:
      break;
  }
  if (v.is_null()) return nullptr;
  if (v.is_boolean()) return int64_t{v.template get<bool>() ? 1 : 0};
  if (v.is_number()) {
    // 3.0 is stored as the integer 3, while 2.5 and 1e300 come back empty and are stored as reals
    // below. An integer that comes back empty is past 64 bits, and a real would round it, so it is
    // refused.
    if (std::optional<int64_t> whole = exactWhole(v)) return *whole;
    if (!v.is_number_float()) refuse(v, column, "a number within 64 bits");
    return v.template get<double>();
  }
  if (v.is_string()) return v.template get<std::string>();
  return v.dump(-1, ' ', false, J::error_handler_t::replace);
}

template <class J>
void checkSqlValue(const J& v, SqlKind kind, std::string_view column) {
  // Text fits every kind that takes text as it is.
  if (v.is_string() && kind != SqlKind::Whole && kind != SqlKind::Real && kind != SqlKind::Truth)
    return;
  // Called only for its exception; the converted value is dropped.
  toSqlValue(v, kind, column);
}

// The template bodies are visible only in this file, so each JSON type in use needs its
// instantiations here, matching the extern declarations in the header.
template SqlValue toSqlValue(const Json&, SqlKind, std::string_view);
template SqlValue toSqlValue(const nlohmann::json&, SqlKind, std::string_view);
template void checkSqlValue(const Json&, SqlKind, std::string_view);
template void checkSqlValue(const nlohmann::json&, SqlKind, std::string_view);
template std::optional<bool> truthOf(const Json&);
template std::optional<bool> truthOf(const nlohmann::json&);

}  // namespace velnor
