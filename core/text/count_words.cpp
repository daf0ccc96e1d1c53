// Word counting on stored scene HTML. The editor counts words on its parsed document; this reads
// the HTML the same way its parser does, as far as the count can tell: which tags start a new
// block, which are leaves, which are skipped, and how source white space is normalised.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "core/text/html_entities.h"
#include "core/text/html_scan.h"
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

using html::isHtmlSpace;

bool styleKeepsSpace(std::string_view style) {
  return html::styleValue(style, "white-space").find("pre") != std::string::npos;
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
  auto keepSpaces = [&] { return !open.empty() && open.back().keepSpaces; };
  html::scanHtml(
      s,
      [&](std::size_t begin, std::size_t end) {
        counter.text(s.substr(begin, end - begin), keepSpaces());
      },
      [&](const html::Tag& tag) {
        if (isBlockOrLeaf(tag.name)) counter.space();
        if (tag.end) {
          auto it = std::find_if(open.rbegin(), open.rend(),
                                 [&](const Open& o) { return o.name == tag.name; });
          if (it != open.rend()) open.erase(std::next(it).base(), open.end());
        } else if (!html::isVoid(tag.name)) {
          bool keep = keepSpaces() || tag.name == "pre" || styleKeepsSpace(tag.style);
          open.push_back({tag.name, keep});
        }
      });
  return counter.words();
}

}  // namespace velnor
