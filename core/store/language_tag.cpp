/*
 * Checks the shape of a language tag by walking its hyphen-separated parts, and turns a failed
 * check into an error that quotes the tag.
 */
#include "core/store/language_tag.h"

#include "core/base/error.h"

namespace velnor {
namespace {

// Plain ASCII ranges keep the answer independent of the locale.
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool isLanguageTag(std::string_view tag) {
  if (tag.empty()) return true;
  if (tag.size() > 35) return false;
  bool first = true;
  size_t start = 0;
  // The <= lets a trailing hyphen fail: for "en-" the last pass starts at 3, finds an empty part
  // and returns false.
  while (start <= tag.size()) {
    size_t end = tag.find('-', start);
    if (end == std::string_view::npos) end = tag.size();
    std::string_view sub = tag.substr(start, end - start);
    if (sub.empty() || sub.size() > 8) return false;
    if (first && sub.size() < 2) return false;
    for (char c : sub)
      if (!isLetter(c) && (first || !isDigit(c))) return false;
    first = false;
    start = end + 1;
  }
  return true;
}

void checkLanguageTag(const std::string& tag) {
  if (isLanguageTag(tag)) return;
  std::string shown = tag.size() > 40 ? tag.substr(0, 40) + "…" : tag;
  throw Error::invalidArgument("\"" + shown +
                               "\" is not a language tag: use letters, digits and hyphens, as in "
                               "en-GB or de, at most 35 characters");
}

}  // namespace velnor
