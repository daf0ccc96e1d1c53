#pragma once
// A tag scanner for scene HTML, read the way the editor's HTML parser reads it: which tags
// exist, their attributes, which elements are void or hold raw text. Internal to the text
// module (word counting and the formatted reading share it). Pure; any thread.
#include <cstddef>
#include <string>
#include <string_view>

namespace velnor::html {

struct Tag {
  std::string name;  // lower case
  bool end = false;
  std::string style;     // the style attribute, references decoded; empty when absent
  std::string start;     // the start attribute (ordered lists)
  std::string type;      // the type attribute (ordered lists)
  std::string dir;       // the dir attribute, lower case (a block's writing direction)
  std::string comment;   // the data-comment attribute (a comment's mark); empty when absent
  std::size_t next = 0;  // index just past the tag
};

bool isHtmlSpace(char c);
std::string lower(std::string_view s);

// Reads the tag at `s[pos]` == '<' whose name starts with a letter (or '/' and a letter);
// returns false when the input ends inside it (the parser then drops it).
bool readTag(std::string_view s, std::size_t pos, Tag& tag);

// Index of the end tag `</name` (any case) at or after `from`, or npos.
std::size_t findEndTag(std::string_view s, std::size_t from, std::string_view name);

// Elements without content, elements whose content is raw text up to their end tag, and
// elements whose content the editor drops entirely.
bool isVoid(std::string_view name);
bool isRawText(std::string_view name);
bool isIgnoredContainer(std::string_view name);

// The value of one property of a style attribute, lower case and trimmed; empty when absent.
std::string styleValue(std::string_view style, std::string_view property);

// Walks the markup of `s`: comments, declarations and the content of raw-text, title and
// ignored elements are skipped; `onText(begin, end)` gets each run of text between tags (still
// with its references) and `onTag(tag)` each tag, in document order.
template <typename OnText, typename OnTag>
void scanHtml(std::string_view s, OnText&& onText, OnTag&& onTag);

}  // namespace velnor::html

#include "core/text/html_scan_inl.h"
