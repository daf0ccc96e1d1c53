/*
 * Walks the markup once from left to right and hands text ranges and tags to two callbacks.
 * `textStart` marks where the pending text began; markup first flushes that text and then moves
 * both `textStart` and `i` past itself, so skipped content is not reported as text.
 */
#pragma once
// The walk of scanHtml; included by html_scan.h only.
#include <cctype>

namespace velnor::html {

template <typename OnText, typename OnTag>
void scanHtml(std::string_view s, OnText&& onText, OnTag&& onTag) {
  int ignoredDepth = 0;
  std::string ignoredName;
  std::size_t i = 0;
  std::size_t textStart = 0;
  auto flushText = [&](std::size_t end) {
    if (end > textStart && ignoredDepth == 0) onText(textStart, end);
  };
  while (i < s.size()) {
    if (s[i] != '<' || i + 1 >= s.size()) {
      ++i;
      continue;
    }
    char c = s[i + 1];
    bool letter = std::isalpha(static_cast<unsigned char>(c));
    bool endLetter =
        c == '/' && i + 2 < s.size() && std::isalpha(static_cast<unsigned char>(s[i + 2]));
    if (s.substr(i, 4) == "<!--") {
      flushText(i);
      std::size_t e = s.find("-->", i + 4);
      i = textStart = e == std::string_view::npos ? s.size() : e + 3;
      continue;
    }
    if (c == '!' || c == '?' || (c == '/' && !endLetter)) {
      // Markup declarations, processing instructions and stray "</" are comments to a parser.
      flushText(i);
      std::size_t e = s.find('>', i + 2);
      i = textStart = e == std::string_view::npos ? s.size() : e + 1;
      continue;
    }
    // A < that starts no markup is plain text, as in "a < b": `textStart` stays put, so the
    // character joins the run around it.
    if (!letter && !endLetter) {
      ++i;
      continue;
    }
    flushText(i);
    Tag tag;
    if (!readTag(s, i, tag)) {
      i = textStart = s.size();
      break;
    }
    i = textStart = tag.next;
    if (ignoredDepth > 0) {
      // Nested elements of the same name are counted, so with an object inside an object the depth
      // goes 1, 2, 1, 0 and skipping ends with the outer one.
      if (tag.name == ignoredName) ignoredDepth += tag.end ? -1 : 1;
      continue;
    }
    if (!tag.end && (isRawText(tag.name) || tag.name == "title")) {
      std::size_t e = findEndTag(s, i, tag.name);
      Tag endTag;
      // Without a complete end tag, the rest of the input is skipped.
      i = textStart =
          (e != std::string_view::npos && readTag(s, e, endTag)) ? endTag.next : s.size();
      continue;
    }
    if (!tag.end && isIgnoredContainer(tag.name)) {
      ignoredDepth = 1;
      ignoredName = tag.name;
      continue;
    }
    onTag(tag);
  }
  flushText(s.size());
}

}  // namespace velnor::html
