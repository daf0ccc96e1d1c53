/*
 * Reads HTML piece by piece without building a tree: it sorts element names into kinds, reads one
 * tag with the few attributes the text module uses, and picks one property out of a style
 * attribute. scanHtml passes readTag and findEndTag a position from its own walk and goes on from
 * the index they give back. The name tests expect lower case, which readTag provides.
 */
#include "core/text/html_scan.h"

#include <algorithm>
#include <array>

#include "core/text/html_entities.h"

namespace velnor::html {

bool isHtmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string lower(std::string_view s) {
  std::string r(s);
  // The cast matters: bytes of UTF-8 text can be negative as char, and tolower is undefined for
  // such values.
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool isIgnoredContainer(std::string_view name) {
  return name == "noscript" || name == "object";
}

bool isRawText(std::string_view name) {
  return name == "script" || name == "style" || name == "xmp" || name == "iframe" ||
         name == "noembed" || name == "noframes";
}

bool isVoid(std::string_view name) {
  static constexpr std::array<std::string_view, 14> kVoid = {
      "area",  "base", "br",   "col",   "embed",  "hr",    "img",
      "input", "link", "meta", "param", "source", "track", "wbr"};
  return std::find(kVoid.begin(), kVoid.end(), name) != kVoid.end();
}

// Asked for font-weight, "Font-Weight : BOLD; color:red" gives "bold". `property` must be in lower
// case, since the style is lowered before comparing. An empty value looks the same as an absent
// one.
std::string styleValue(std::string_view style, std::string_view property) {
  std::string s = lower(style);
  std::size_t from = 0;
  while (from < s.size()) {
    std::size_t end = s.find(';', from);
    if (end == std::string::npos) end = s.size();
    std::string_view decl = std::string_view(s).substr(from, end - from);
    std::size_t colon = decl.find(':');
    if (colon != std::string_view::npos) {
      std::string_view name = decl.substr(0, colon);
      while (!name.empty() && isHtmlSpace(name.front())) name.remove_prefix(1);
      while (!name.empty() && isHtmlSpace(name.back())) name.remove_suffix(1);
      if (name == property) {
        std::string_view value = decl.substr(colon + 1);
        while (!value.empty() && isHtmlSpace(value.front())) value.remove_prefix(1);
        while (!value.empty() && isHtmlSpace(value.back())) value.remove_suffix(1);
        return std::string(value);
      }
    }
    from = end + 1;
  }
  return {};
}

// Needs a fresh Tag: `end` is set but not reset, and an attribute is stored only while its field
// is empty.
bool readTag(std::string_view s, std::size_t pos, Tag& tag) {
  std::size_t i = pos + 1;
  if (s[i] == '/') {
    tag.end = true;
    ++i;
  }
  std::size_t start = i;
  while (i < s.size() && !isHtmlSpace(s[i]) && s[i] != '/' && s[i] != '>') ++i;
  tag.name = lower(s.substr(start, i - start));
  while (i < s.size()) {
    char c = s[i];
    if (c == '>') {
      tag.next = i + 1;
      return true;
    }
    if (isHtmlSpace(c) || c == '/') {
      ++i;
      continue;
    }
    // A stray = gives an empty name here but is consumed below, so the loop still moves forward.
    std::size_t nameStart = i;
    while (i < s.size() && !isHtmlSpace(s[i]) && s[i] != '/' && s[i] != '>' && s[i] != '=') ++i;
    std::string attr = lower(s.substr(nameStart, i - nameStart));
    while (i < s.size() && isHtmlSpace(s[i])) ++i;
    if (i < s.size() && s[i] == '=') {
      ++i;
      while (i < s.size() && isHtmlSpace(s[i])) ++i;
      std::string_view value;
      if (i < s.size() && (s[i] == '"' || s[i] == '\'')) {
        char q = s[i++];
        std::size_t vStart = i;
        while (i < s.size() && s[i] != q) ++i;
        // A quoted value may hold a > and so runs to its closing quote. Without that quote the tag
        // has no end.
        if (i >= s.size()) return false;
        value = s.substr(vStart, i - vStart);
        ++i;
      } else {
        std::size_t vStart = i;
        while (i < s.size() && !isHtmlSpace(s[i]) && s[i] != '>') ++i;
        value = s.substr(vStart, i - vStart);
      }
      // Attributes of an end tag are read but not kept; reading them stops a > inside quotes from
      // ending the tag early.
      if (tag.end) continue;
      // The first of a repeated attribute counts, as in a parser.
      if (attr == "style" && tag.style.empty()) tag.style = decodeText(value);
      if (attr == "start" && tag.start.empty()) tag.start = decodeText(value);
      // Case is kept here, unlike for dir, because list types a and A differ.
      if (attr == "type" && tag.type.empty()) tag.type = decodeText(value);
      if (attr == "dir" && tag.dir.empty()) tag.dir = lower(decodeText(value));
      if (attr == "data-comment" && tag.comment.empty()) tag.comment = decodeText(value);
    }
  }
  return false;
}

std::size_t findEndTag(std::string_view s, std::size_t from, std::string_view name) {
  for (std::size_t i = s.find("</", from); i != std::string_view::npos; i = s.find("</", i + 2)) {
    std::size_t j = i + 2;
    // If the name does not fit here, it fits at no later position either.
    if (j + name.size() > s.size()) return std::string_view::npos;
    if (lower(s.substr(j, name.size())) != name) continue;
    std::size_t k = j + name.size();
    // The name must end here, so an end tag named "styles" does not close "style".
    if (k == s.size() || isHtmlSpace(s[k]) || s[k] == '/' || s[k] == '>') return i;
  }
  return std::string_view::npos;
}

}  // namespace velnor::html
