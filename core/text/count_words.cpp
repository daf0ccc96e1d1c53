// Word counting on stored scene HTML. The editor counts words on its parsed document; this reads
// the HTML the same way its parser does, as far as the count can tell: which tags start a new
// block, which are leaves, which are skipped, and how source white space is normalised.
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "core/text/html_entities.h"
#include "core/text/html_scan.h"
#include "core/text/text.h"
#include "core/text/utf8.h"

namespace velnor {
namespace {

// Elements that begin and end a block of their own when the editor parses HTML.
constexpr std::array<std::string_view, 34> kBlockTags = {
    "address", "article", "aside",    "blockquote", "body",   "canvas", "dd",
    "div",     "dl",      "fieldset", "figcaption", "figure", "footer", "form",
    "h1",      "h2",      "h3",       "h4",         "h5",     "h6",     "header",
    "hgroup",  "hr",      "li",       "noscript",   "ol",     "output", "p",
    "pre",     "section", "table",    "tfoot",      "ul",     "br"};

// Han (with the ideographic iteration mark and numerals), Hiragana and Katakana, by block; the
// punctuation and symbols inside these blocks are taken out before this is asked.
bool isIdeographOrKana(char32_t c) {
  constexpr std::array<std::pair<char32_t, char32_t>, 13> kRanges{{
      {0x3005, 0x3007},    // 々 〆 〇
      {0x3021, 0x3029},    // Hangzhou numerals
      {0x3038, 0x303b},    // more numerals, vertical iteration mark
      {0x3041, 0x309f},    // Hiragana
      {0x30a0, 0x30ff},    // Katakana
      {0x31f0, 0x31ff},    // Katakana phonetic extensions
      {0x3400, 0x4dbf},    // CJK extension A
      {0x4e00, 0x9fff},    // CJK unified ideographs
      {0xf900, 0xfaff},    // compatibility ideographs
      {0xff66, 0xff9f},    // half-width Katakana
      {0x1aff0, 0x1b16f},  // Kana supplement and extensions
      {0x20000, 0x2fa1f},  // CJK extensions B to F, compatibility supplement
      {0x30000, 0x323af},  // CJK extensions G and H
  }};
  for (auto [first, last] : kRanges)
    if (c >= first && c <= last) return true;
  return false;
}

bool isBlockOrLeaf(std::string_view name) {
  return std::find(kBlockTags.begin(), kBlockTags.end(), name) != kBlockTags.end();
}

using html::isHtmlSpace;

bool styleKeepsSpace(std::string_view style) {
  return html::styleValue(style, "white-space").find("pre") != std::string::npos;
}

// ASCII punctuation and symbols, all of them P* or S* in Unicode.
bool isAsciiMark(char32_t c) {
  return (c >= 0x21 && c <= 0x2f) || (c >= 0x3a && c <= 0x40) || (c >= 0x5b && c <= 0x60) ||
         (c >= 0x7b && c <= 0x7e);
}

bool isPunctuationOrSymbol(char32_t c) {
  if (c < 0x80) return isAsciiMark(c);
  if (c == utf8::kInvalid) return false;
  constexpr uint32_t kMarks = U_GC_P_MASK | U_GC_S_MASK;
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & kMarks) != 0;
}

// How the count sees one code point (a malformed byte, as utf8::kInvalid, is a letter).
enum class WordCharClass { Space, Ideograph, Mark, Letter };

WordCharClass wordCharClass(char32_t c) {
  if (c == ' ') return WordCharClass::Space;
  if (isPunctuationOrSymbol(c)) return WordCharClass::Mark;
  if (c >= 0x3000 && isIdeographOrKana(c)) return WordCharClass::Ideograph;
  return WordCharClass::Letter;
}

class WordCounter {
 public:
  void text(std::string_view run, bool keepSpaces) {
    std::string decoded = html::decodeText(run);
    for (std::size_t i = 0; i < decoded.size();) {
      std::size_t len = 1;
      char32_t c = static_cast<unsigned char>(decoded[i]);
      if (c >= 0x80) c = utf8::decodeAt(decoded, i, len);
      i += len;
      if (keepSpaces) {
        // Inside preformatted text only line ends turn into spaces; a tab stays a tab.
        if (c == '\r' && i < decoded.size() && decoded[i] == '\n') continue;
        if (c == '\r' || c == '\n') c = ' ';
      } else if (c < 0x80 && isHtmlSpace(static_cast<char>(c))) {
        c = ' ';
      }
      add(c);
    }
  }
  void space() { add(' '); }
  std::size_t words() const { return words_; }

 private:
  void add(char32_t c) {
    switch (wordCharClass(c)) {
      case WordCharClass::Space:
        counted_ = false;
        break;
      case WordCharClass::Ideograph:
        counted_ = false;
        ++words_;
        break;
      case WordCharClass::Mark:
        break;
      case WordCharClass::Letter:
        if (!counted_) ++words_;
        counted_ = true;
        break;
    }
  }
  bool counted_ = false;  // the current run of letters has been counted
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
