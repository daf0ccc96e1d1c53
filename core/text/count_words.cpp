// Word counting on stored scene HTML. The editor counts words on its parsed document; this reads
// the HTML the same way its parser does, as far as the count can tell: which tags start a new
// block, which are leaves, which are skipped, and how source white space is normalised.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "core/text/html_entities.h"
#include "core/text/text.h"

namespace velnor {
namespace {

// Elements that begin and end a block of their own when the editor parses HTML.
constexpr std::array<std::string_view, 34> kBlockTags = {
    "address", "article", "aside",    "blockquote", "body",   "canvas", "dd",
    "div",     "dl",      "fieldset", "figcaption", "figure", "footer", "form",
    "h1",      "h2",      "h3",       "h4",         "h5",     "h6",     "header",
    "hgroup",  "hr",      "li",       "noscript",   "ol",     "output", "p",
    "pre",     "section", "table",    "tfoot",      "ul",     "br"};

bool isBlockOrLeaf(std::string_view name) {
  return std::find(kBlockTags.begin(), kBlockTags.end(), name) != kBlockTags.end();
}

// Elements whose content the editor drops entirely.
bool isIgnoredContainer(std::string_view name) {
  return name == "noscript" || name == "object";
}
// Elements whose content is raw text up to their end tag.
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

bool isHtmlSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

struct Tag {
  std::string name;  // lower case
  bool end = false;
  bool preservesSpace = false;  // a white-space style that keeps spaces
  std::size_t next = 0;         // index just past the tag
};

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool styleKeepsSpace(std::string_view style) {
  std::string s = lower(style);
  std::size_t at = s.find("white-space");
  if (at == std::string::npos) return false;
  std::size_t colon = s.find(':', at);
  if (colon == std::string::npos) return false;
  std::size_t end = s.find(';', colon);
  return s.substr(colon, end == std::string::npos ? std::string::npos : end - colon).find("pre") !=
         std::string::npos;
}

// Reads the tag at `s[pos]` == '<' whose name starts with a letter; returns false when the
// input ends inside it (the parser then drops it).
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
        if (i >= s.size()) return false;
        value = s.substr(vStart, i - vStart);
        ++i;
      } else {
        std::size_t vStart = i;
        while (i < s.size() && !isHtmlSpace(s[i]) && s[i] != '>') ++i;
        value = s.substr(vStart, i - vStart);
      }
      if (attr == "style" && !tag.end)
        tag.preservesSpace = styleKeepsSpace(html::decodeText(value));
    }
  }
  return false;
}

// Index of the end tag `</name` (any case) at or after `from`, or npos.
std::size_t findEndTag(std::string_view s, std::size_t from, std::string_view name) {
  for (std::size_t i = s.find("</", from); i != std::string_view::npos; i = s.find("</", i + 2)) {
    std::size_t j = i + 2;
    if (j + name.size() > s.size()) return std::string_view::npos;
    if (lower(s.substr(j, name.size())) != name) continue;
    std::size_t k = j + name.size();
    if (k == s.size() || isHtmlSpace(s[k]) || s[k] == '/' || s[k] == '>') return i;
  }
  return std::string_view::npos;
}

class WordCounter {
 public:
  void text(std::string_view run, bool keepSpaces) {
    std::string decoded = html::decodeText(run);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
      char c = decoded[i];
      if (keepSpaces) {
        // Inside preformatted text only line ends turn into spaces; a tab stays a tab.
        if (c == '\r' && i + 1 < decoded.size() && decoded[i + 1] == '\n') continue;
        if (c == '\r' || c == '\n') c = ' ';
      } else if (isHtmlSpace(c)) {
        c = ' ';
      }
      add(c);
    }
  }
  void space() { add(' '); }
  std::size_t words() const { return words_; }

 private:
  void add(char c) {
    if (c == ' ') {
      inWord_ = false;
    } else if (!inWord_) {
      inWord_ = true;
      ++words_;
    }
  }
  bool inWord_ = false;
  std::size_t words_ = 0;
};

}  // namespace

std::size_t countWords(std::string_view s) {
  WordCounter counter;
  struct Open {
    std::string name;
    bool keepSpaces;
  };
  std::vector<Open> open;
  int ignoredDepth = 0;
  std::string ignoredName;
  auto keepSpaces = [&] { return !open.empty() && open.back().keepSpaces; };

  std::size_t i = 0;
  std::size_t textStart = 0;
  auto flushText = [&](std::size_t end) {
    if (end > textStart && ignoredDepth == 0)
      counter.text(s.substr(textStart, end - textStart), keepSpaces());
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
      if (tag.name == ignoredName) ignoredDepth += tag.end ? -1 : 1;
      continue;
    }
    if (!tag.end && isRawText(tag.name)) {
      std::size_t e = findEndTag(s, i, tag.name);
      if (e == std::string_view::npos) {
        i = textStart = s.size();
      } else {
        Tag endTag;
        i = textStart = readTag(s, e, endTag) ? endTag.next : s.size();
      }
      continue;
    }
    if (tag.name == "title" && !tag.end) {
      std::size_t e = findEndTag(s, i, "title");
      Tag endTag;
      i = textStart =
          (e != std::string_view::npos && readTag(s, e, endTag)) ? endTag.next : s.size();
      continue;
    }
    if (!tag.end && isIgnoredContainer(tag.name)) {
      ignoredDepth = 1;
      ignoredName = tag.name;
      continue;
    }
    if (isBlockOrLeaf(tag.name)) counter.space();
    if (tag.end) {
      auto it = std::find_if(open.rbegin(), open.rend(),
                             [&](const Open& o) { return o.name == tag.name; });
      if (it != open.rend()) open.erase(std::next(it).base(), open.end());
    } else if (!isVoid(tag.name)) {
      bool keep = keepSpaces() || tag.name == "pre" || tag.preservesSpace;
      open.push_back({tag.name, keep});
    }
  }
  flushText(s.size());
  return counter.words();
}

}  // namespace velnor
