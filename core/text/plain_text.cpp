// Scene HTML to plain text for the exports: a fixed sequence of textual rewrites (not a parse),
// so every format sees exactly the same text.
#include <algorithm>
#include <cctype>
#include <string>

#include "core/text/text.h"
#include "core/text/utf8.h"

namespace velnor {
namespace {

bool ieq(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Length of the white space (as the page's patterns define \s) at `pos`, 0 when none.
std::size_t spaceAt(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return 0;
  std::size_t len;
  char32_t cp = utf8::decodeAt(s, pos, len);
  return cp != utf8::kInvalid && utf8::isJsSpace(cp) ? len : 0;
}

// Length of a `<br>` tag at `pos` (optional white space, optional slash), 0 when none.
std::size_t brTagAt(std::string_view s, std::size_t pos) {
  if (pos + 3 > s.size() || s[pos] != '<' || !ieq(s[pos + 1], 'b') || !ieq(s[pos + 2], 'r'))
    return 0;
  std::size_t i = pos + 3;
  while (std::size_t n = spaceAt(s, i)) i += n;
  if (i < s.size() && s[i] == '/') ++i;
  return i < s.size() && s[i] == '>' ? i + 1 - pos : 0;
}

// Length of `</p>` or `</h1>`..`</h6>` at `pos`, 0 when none.
std::size_t blockEndTagAt(std::string_view s, std::size_t pos) {
  if (pos + 4 > s.size() || s[pos] != '<' || s[pos + 1] != '/') return 0;
  if (ieq(s[pos + 2], 'p') && s[pos + 3] == '>') return 4;
  if (pos + 5 <= s.size() && ieq(s[pos + 2], 'h') && s[pos + 3] >= '1' && s[pos + 3] <= '6' &&
      s[pos + 4] == '>')
    return 5;
  return 0;
}

std::string replaceTags(std::string_view s) {
  // Line breaks first, then paragraph and heading ends: the order matters only for overlapping
  // patterns, and these three cannot overlap, so one scan does all three.
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '<') {
      if (std::size_t n = brTagAt(s, i)) {
        out += '\n';
        i += n;
        continue;
      }
      if (std::size_t n = blockEndTagAt(s, i)) {
        out += "\n\n";
        i += n;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

// Removes every `<` followed by at least one character other than `>` and then a `>`. The next
// `>` is searched for once and reused, so text full of `<` without a `>` takes linear time.
std::string stripTags(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t close = 0;  // the first `>` at or after the search start, or npos
  bool searched = false;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '<' && i + 1 < s.size() && s[i + 1] != '>') {
      if (!searched || (close != std::string_view::npos && close < i + 1)) {
        close = s.find('>', i + 1);
        searched = true;
      }
      if (close != std::string_view::npos) {
        i = close + 1;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

std::string decodeSixEntities(std::string_view s) {
  static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&amp;", "&"},   {"&lt;", "<"},  {"&gt;", ">"},
      {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    bool decoded = false;
    if (s[i] == '&') {
      for (const auto& [entity, text] : kEntities) {
        if (s.substr(i, entity.size()) == entity) {
          out += text;
          i += entity.size();
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) out += s[i++];
  }
  return out;
}

std::string squeezeNewlines(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '\n') {
      out += s[i++];
      continue;
    }
    std::size_t run = 0;
    while (i < s.size() && s[i] == '\n') ++run, ++i;
    out.append(std::min<std::size_t>(run, 2), '\n');
  }
  return out;
}

// Byte range of `s` without white space at either end.
std::string_view trimJs(std::string_view s) {
  std::size_t begin = 0;
  while (std::size_t n = spaceAt(s, begin)) begin += n;
  std::size_t end = s.size();
  while (end > begin) {
    // Step back to the start of the previous code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 &&
           end - start < 4)
      --start;
    std::size_t len;
    char32_t cp = utf8::decodeAt(s, start, len);
    if (cp == utf8::kInvalid || start + len != end || !utf8::isJsSpace(cp)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

}  // namespace

std::string htmlToPlainText(std::string_view html) {
  std::string text = replaceTags(html);
  text = stripTags(text);
  text = decodeSixEntities(text);
  text = squeezeNewlines(text);
  return std::string(trimJs(text));
}

std::string escapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\t':
      case '\n':
      case '\r':
        out += c;
        break;
      default:
        // XML 1.0 has no way to write the other C0 controls, nor U+FFFE and U+FFFF (EF BF BE/BF):
        // one of them makes the whole document unreadable, so they are left out.
        if (static_cast<unsigned char>(c) < 0x20) break;
        if (static_cast<unsigned char>(c) == 0xEF && i + 2 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
          i += 2;
          break;
        }
        out += c;
    }
  }
  return out;
}

std::string replaceControls(std::string_view text, std::string_view replacement,
                            std::string_view keep) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 || u == 0x7F) && keep.find(c) == std::string_view::npos)
      out += replacement;
    else
      out += c;
  }
  return out;
}

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len;
    char32_t cp = utf8::decodeAt(text, i, len);
    units += (cp != utf8::kInvalid && cp >= 0x10000) ? 2 : 1;
    i += len;
  }
  return units;
}

}  // namespace velnor
