/*
 * Scans the raw text for its nesting depth before the parser sees it, in constant stack space. The
 * three readers share that scan and differ in their answer to bad input: a partial value with a
 * flag, an exception, or nothing.
 */
#include "core/base/json_parse.h"

#include "core/base/error.h"

namespace velnor {

bool nestsDeeperThan(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      // Skips the escaped character too, so the quote in \" does not end the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > maxDepth) return true;
    } else if (c == '}' || c == ']') {
      // Stray closing brackets must not take depth below zero, or they would hide as many levels
      // opened after them.
      if (depth > 0) --depth;
    }
  }
  return false;
}

JsonReading readJson(std::string_view text, int maxDepth) {
  JsonReading r;
  if (!nestsDeeperThan(text, maxDepth)) {
    r.value = Json::parse(text, nullptr, false);
    return r;
  }
  r.tooDeep = true;
  // Containers past the limit are dropped as they start, so nothing deep is ever built.
  auto callback = [&](int depth, Json::parse_event_t event, Json&) {
    // The parser reports the outermost container at depth 0, hence the + 1: with maxDepth 1 it is
    // kept and a container inside it is dropped.
    return !(
        (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
        depth + 1 > maxDepth);
  };
  r.value = Json::parse(text, callback, false);
  return r;
}

Json parseJson(std::string_view text, const std::string& what, int maxDepth) {
  if (nestsDeeperThan(text, maxDepth))
    throw Error::format(what + " is nested deeper than " + std::to_string(maxDepth) + " levels");
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) throw Error::format(what + " is not valid JSON");
  return value;
}

std::optional<Json> tryParseJson(std::string_view text, int maxDepth) {
  if (nestsDeeperThan(text, maxDepth)) return std::nullopt;
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace velnor
